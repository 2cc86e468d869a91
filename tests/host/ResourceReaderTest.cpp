/*
 * Tests the reading of a JSON document embedded in a shared module, from the raw section bytes to
 * the parsed value. ReadResourceSection extracts the bytes, ParseResourceJson turns them into
 * JSON, and LoadResources does both in one call. The prebuilt modules come in through KS_ macros,
 * while damaged ones are made by cutting the good module short in a scratch folder that lives for
 * one test. Most checks are on the error text, which has to name the file and, for a parse error,
 * the line and column.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>

#include "core/ResourceReader.h"

namespace kestrum::host {
namespace {

namespace fs = std::filesystem;

class ResourceReaderTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the X characters with the name it chose, so this must be a writable array
    // and not a pointer to a literal.
    char pattern[] = "/tmp/ks-resources-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    scratch = pattern;
  }
  void TearDown() override { fs::remove_all(scratch); }

  static std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  }

  // A copy of the good module cut to its first `size` bytes, as a half-finished copy would be.
  std::string Truncated(size_t size) {
    // The size must not exceed the module's length, since the write below takes that many bytes
    // from this string. The size is also part of the file name, so several cuts can exist side by
    // side.
    const std::string whole = Slurp(KS_GOOD_MODULE);
    const fs::path path = scratch / ("cut-" + std::to_string(size) + ".so");
    std::ofstream(path, std::ios::binary).write(whole.data(), static_cast<std::streamsize>(size));
    return path.string();
  }

  fs::path scratch;
};

TEST_F(ResourceReaderTest, ReadsTheEmbeddedDocumentByteForByte) {
  std::string bytes, error;
  ASSERT_TRUE(ReadResourceSection(KS_GOOD_MODULE, bytes, error)) << error;
  // Compared before parsing, so a lost or added byte shows even where JSON would ignore it, such
  // as trailing white space.
  EXPECT_EQ(bytes, Slurp(KS_GOOD_JSON));

  nlohmann::json json;
  ASSERT_TRUE(ParseResourceJson(KS_GOOD_MODULE, bytes, json, error)) << error;
  EXPECT_EQ(json["strings"]["de_DE"]["kTitle"], "\u00DCberf\u00FCllungsstile");
}

TEST_F(ResourceReaderTest, LoadResourcesCombinesBothSteps) {
  nlohmann::json json;
  ResourceError error;
  ASSERT_TRUE(LoadResources(KS_GOOD_MODULE, json, error)) << error.message;
  EXPECT_EQ(json["plugin"], "resource-fixture");

  EXPECT_FALSE(LoadResources(KS_MALFORMED_MODULE, json, error));
  EXPECT_EQ(error.file, KS_MALFORMED_MODULE);
  // rfind with position 0 can only match at the start, which makes this a prefix test; the
  // parser's wording after the position is left open here.
  EXPECT_EQ(error.message.rfind(std::string(KS_MALFORMED_MODULE) + ":3:20: ", 0), 0u)
      << error.message;
}

TEST_F(ResourceReaderTest, MalformedDocumentNamesFileLineAndColumn) {
  std::string bytes, error;
  ASSERT_TRUE(ReadResourceSection(KS_MALFORMED_MODULE, bytes, error)) << error;
  nlohmann::json json;
  ASSERT_FALSE(ParseResourceJson(KS_MALFORMED_MODULE, bytes, json, error));
  EXPECT_EQ(error, std::string(KS_MALFORMED_MODULE) +
                       ":3:20: malformed resources: syntax error while parsing value - "
                       "unexpected ','; expected '[', '{', or a literal");
}

TEST_F(ResourceReaderTest, MalformedDocumentPositions) {
  struct Case {
    const char* document;
    const char* position;
  };
  // Columns count from 1 and point at the character where parsing failed. In the third text, t is
  // column 7 and the literal breaks at the brace in column 10; in the second, the input ends after
  // one character, giving column 2.
  const Case cases[] = {
      {"", ":1:1: "},
      {"{", ":1:2: "},
      {"{\"a\": tru}", ":1:10: "},
      {"{\n\n  \"a\" 1}", ":3:7: "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.document);
    nlohmann::json json;
    std::string error;
    ASSERT_FALSE(ParseResourceJson("x.so", c.document, json, error));
    EXPECT_EQ(error.rfind(std::string("x.so") + c.position + "malformed resources: ", 0), 0u)
        << error;
  }
}

TEST_F(ResourceReaderTest, TextsTheReaderCannotHoldAreMalformedWithTheirPlace) {
  // Widget trees are walked recursively: a view nested as deep as the text allows must not be.
  const std::string deepView =
      "{\"views\": [" + std::string(100000, '[') + std::string(100000, ']') + "]}";
  // A number too large is placed at its first character. For the deep text, the object is level 1
  // and the bracket in column 11 is level 2, so column 73 opens level 64 and column 74 is the
  // first one too deep.
  const struct {
    std::string document;
    const char* error;
  } cases[] = {
      {"{\"a\": 44E444}", "x.so:1:7: malformed resources: the number 44E444 is too large"},
      {"{\"a\":\n -1e999}", "x.so:2:2: malformed resources: the number -1e999 is too large"},
      {deepView, "x.so:1:74: malformed resources: nested deeper than 64 levels"},
  };
  for (const auto& c : cases) {
    // The deep document is over 200,000 characters long, so only its start goes into the trace.
    SCOPED_TRACE(c.document.substr(0, 40));
    nlohmann::json json;
    std::string error;
    ASSERT_FALSE(ParseResourceJson("x.so", c.document, json, error));
    EXPECT_EQ(error, c.error);
  }
}

TEST_F(ResourceReaderTest, ModuleWithoutSectionSaysSo) {
  std::string bytes, error;
  // This module gets past the ELF check and fails only on the section lookup, so the two kinds of
  // failure keep different messages.
  EXPECT_FALSE(ReadResourceSection(KS_BARE_MODULE, bytes, error));
  EXPECT_EQ(error, std::string(KS_BARE_MODULE) + ": no resource section .kestrum.resources");
}

TEST_F(ResourceReaderTest, TruncatedModuleIsNotMistakenForMissingSection) {
  const size_t whole = fs::file_size(KS_GOOD_MODULE);
  // The last cut lacks a single byte, so even an almost complete copy has to be reported as
  // damaged.
  for (size_t size : {size_t{100}, whole / 2, whole - 1}) {
    SCOPED_TRACE("cut at " + std::to_string(size) + " of " + std::to_string(whole));
    const std::string path = Truncated(size);
    std::string bytes, error;
    EXPECT_FALSE(ReadResourceSection(path, bytes, error));
    EXPECT_EQ(error.rfind(path + ": not an ELF file: ", 0), 0u) << error;
  }
}

TEST_F(ResourceReaderTest, OtherFilesAreRefused) {
  const std::string missing = (scratch / "missing.so").string();
  std::string bytes, error;
  EXPECT_FALSE(ReadResourceSection(missing, bytes, error));
  EXPECT_EQ(error, missing + ": cannot open: No such file or directory");

  // This file exists and can be opened, so the refusal comes from its format, unlike the missing
  // file above.
  EXPECT_FALSE(ReadResourceSection(KS_GOOD_JSON, bytes, error));
  EXPECT_EQ(error, std::string(KS_GOOD_JSON) + ": not an ELF file: unrecognised file format");
}

}  // namespace
}  // namespace kestrum::host
