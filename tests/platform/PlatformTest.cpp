/*
 * Exercises the platform layer under a plug-in: path text conversion, module entry and lookup, and
 * region handles. The conversion test runs a table of byte strings to UTF-16 and back through
 * KsFile. The module tests copy the fixture library into a fresh directory, dlopen it, and
 * register an observer that collects the entry reasons it hears; they then ask the platform about
 * the instance and path of that library. The region tests measure the live count against its value
 * at the start, so a leaked handle fails the test that made it.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <kestrum/Files.h>
#include <platform/KsPlatform.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "Utf16.h"

namespace {

namespace fs = std::filesystem;
using kestrum::platform::Utf8ToUtf16;

// ---- UTF-16 conversion --------------------------------------------------------------------------

struct Utf16Case {
  const char* name;
  std::string utf8;
  std::u16string utf16;
};

// An undecodable byte B becomes the lone low surrogate 0xDC00 + B, so 0x80 gives 0xDC80. Valid
// text never yields a low surrogate without a high one before it, which is what makes the way back
// unambiguous. Decoding resumes at the very next byte: E2 C3 A9 gives 0xDCE2 and then a whole
// 0x00E9. A good code point past U+FFFF is split instead: U+1D11E less 0x10000 is 0xD11E, whose
// top ten bits make 0xD834 and low ten 0xDD1E.
TEST(Utf8ToUtf16Test, ConvertsAndEscapesEachUndecodableByte) {
  const Utf16Case cases[] = {
      {"empty", "", u""},
      {"ascii", "/tmp/a.so", u"/tmp/a.so"},
      {"two bytes", "caf\xC3\xA9", u"caf\u00E9"},
      {"three bytes", "\xE2\x82\xAC", u"\u20AC"},
      {"four bytes make a surrogate pair", "\xF0\x9D\x84\x9E", {0xD834, 0xDD1E}},
      {"highest code point", "\xF4\x8F\xBF\xBF", {0xDBFF, 0xDFFF}},
      {"stray continuation", "a\x80z", {u'a', 0xDC80, u'z'}},
      {"cut short at the end", "a\xE2\x82", {u'a', 0xDCE2, 0xDC82}},
      {"cut short by ascii", "\xE2\x82z", {0xDCE2, 0xDC82, u'z'}},
      {"cut short by a good sequence", "\xE2\xC3\xA9", {0xDCE2, 0x00E9}},
      {"overlong slash", "\xC0\xAF", {0xDCC0, 0xDCAF}},
      {"overlong three bytes", "\xE0\x80\xAF", {0xDCE0, 0xDC80, 0xDCAF}},
      {"encoded surrogate", "\xED\xA0\x80", {0xDCED, 0xDCA0, 0xDC80}},
      {"past U+10FFFF", "\xF4\x90\x80\x80", {0xDCF4, 0xDC90, 0xDC80, 0xDC80}},
      {"invalid lead", "\xFF", {0xDCFF}},
      {"latin-1 file name",
       "/tmp/caf\xE9/a.so",
       {u'/', u't', u'm', u'p', u'/', u'c', u'a', u'f', 0xDCE9, u'/', u'a', u'.', u's', u'o'}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(Utf8ToUtf16(c.utf8), c.utf16);
    // And back: the file is the one the bytes named.
    KsFile file;
    file.SetTString(Utf8ToUtf16(c.utf8));
    EXPECT_EQ(file.GetPath(), c.utf8);
  }
}

// ---- Modules ------------------------------------------------------------------------------------

using ObserveProc = void (*)(void (*)(void*, uint32_t), void*);
using InstanceProc = void* (*)();

// Loads a copy of the fixture module from a directory whose name needs surrogate pairs in UTF-16.
class ModuleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the name it picked over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/ks-platform-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root = pattern;
    fs::create_directory(root / "m\u00F3dulo-\U0001D11E");
    path = root / "m\u00F3dulo-\U0001D11E" / "fixture.so";
    fs::copy_file(KS_FIXTURE_MODULE, path);
  }

  void TearDown() override {
    // Null when the test has already closed the module. Otherwise the detach arrives during this
    // dlclose and goes through Record into reasons, so it must happen while the fixture object
    // still exists.
    if (handle != nullptr) dlclose(handle);
    fs::remove_all(root);
  }

  // Opens through a roundabout path: the platform must report the resolved one.
  void Open() {
    const fs::path roundabout =
        root / "." / "m\u00F3dulo-\U0001D11E" / ".." / "m\u00F3dulo-\U0001D11E" / "fixture.so";
    handle = dlopen(roundabout.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(handle, nullptr) << dlerror();
    auto observe = reinterpret_cast<ObserveProc>(dlsym(handle, "FixtureObserve"));
    auto fixtureInstance = reinterpret_cast<InstanceProc>(dlsym(handle, "FixtureInstance"));
    ASSERT_NE(observe, nullptr);
    ASSERT_NE(fixtureInstance, nullptr);
    // The attach came during dlopen, before an observer could be set. FixtureObserve replays it at
    // once, so reasons already holds KS_PROCESS_ATTACH when Open returns.
    observe(&ModuleTest::Record, this);
    instance = fixtureInstance();
  }

  void Close() {
    ASSERT_EQ(dlclose(handle), 0);
    // Keeps TearDown from closing the same handle again.
    handle = nullptr;
  }

  // The module takes a plain function pointer, so the fixture object travels along as the context.
  static void Record(void* context, uint32_t reason) {
    static_cast<ModuleTest*>(context)->reasons.push_back(reason);
  }

  fs::path root;
  fs::path path;
  void* handle = nullptr;
  void* instance = nullptr;
  std::vector<uint32_t> reasons;
};

TEST_F(ModuleTest, EntryHearsAttachThreadReasonsAndDetach) {
  Open();
  EXPECT_EQ(reasons, std::vector<uint32_t>{KS_PROCESS_ATTACH});

  EXPECT_EQ(KsCallModuleEntry(instance, KS_THREAD_ATTACH), 1);
  EXPECT_EQ(KsCallModuleEntry(instance, KS_THREAD_DETACH), 1);
  EXPECT_EQ(reasons,
            (std::vector<uint32_t>{KS_PROCESS_ATTACH, KS_THREAD_ATTACH, KS_THREAD_DETACH}));

  Close();
  EXPECT_EQ(reasons, (std::vector<uint32_t>{KS_PROCESS_ATTACH, KS_THREAD_ATTACH, KS_THREAD_DETACH,
                                            KS_PROCESS_DETACH}));
  // After the unload the old instance is only a stale key: it answers -1, and the path finds
  // nothing.
  EXPECT_EQ(KsCallModuleEntry(instance, KS_THREAD_ATTACH), -1);
  EXPECT_EQ(KsFindModuleInstance(path.c_str()), nullptr);
}

TEST_F(ModuleTest, InstanceIsTheLoadBaseAndIsFoundByPath) {
  Open();
  Dl_info info{};
  ASSERT_NE(dladdr(dlsym(handle, "GetPlugIn"), &info), 0);
  EXPECT_EQ(instance, info.dli_fbase);
  // The lookup uses the plain path although Open went through "." and "..", so it depends on the
  // resolved name.
  EXPECT_EQ(KsFindModuleInstance(path.c_str()), instance);
  EXPECT_EQ(KsFindModuleInstance((root / "elsewhere.so").c_str()), nullptr);
}

TEST_F(ModuleTest, FileNameIsTheResolvedPathInUtf16) {
  Open();
  const std::u16string expected = Utf8ToUtf16(fs::canonical(path).string());
  // Makes sure the path really holds a surrogate pair; without one the comparison below would say
  // nothing about them.
  ASSERT_NE(expected.find(char16_t{0xD834}), std::u16string::npos);

  std::vector<char16_t> buffer(512, u'#');
  // Plants an old error, so that the check for KS_ERROR_SUCCESS shows that the call itself resets
  // it.
  KsSetLastError(KS_ERROR_INVALID_PARAMETER);
  const uint32_t written = GetModuleFileNameW(instance, buffer.data(), 512);
  EXPECT_EQ(written, expected.size());
  EXPECT_EQ(std::u16string(buffer.data()), expected);
  EXPECT_EQ(KsGetLastError(), static_cast<uint32_t>(KS_ERROR_SUCCESS));
}

TEST_F(ModuleTest, SmallBufferIsTruncatedTerminatedAndFlagged) {
  Open();
  const std::u16string full = Utf8ToUtf16(fs::canonical(path).string());
  const auto length = static_cast<uint32_t>(full.size());
  struct Case {
    uint32_t size;
    uint32_t answer;
    uint32_t error;
  };
  // A buffer of N units keeps at most N - 1 and the NUL. When the path is cut, the answer is N
  // itself; when it fits, the answer is the length without the NUL. Size 5 thus keeps four units
  // and answers 5.
  const Case cases[] = {
      {1, 1, KS_ERROR_INSUFFICIENT_BUFFER},
      {5, 5, KS_ERROR_INSUFFICIENT_BUFFER},
      {length, length, KS_ERROR_INSUFFICIENT_BUFFER},  // No room left for the NUL.
      {length + 1, length, KS_ERROR_SUCCESS},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE("size " + std::to_string(c.size));
    // One unit more than the call is told about, as a guard that must still be '#' afterwards.
    std::vector<char16_t> buffer(c.size + 1, u'#');
    EXPECT_EQ(GetModuleFileNameW(instance, buffer.data(), c.size), c.answer);
    EXPECT_EQ(KsGetLastError(), c.error);
    const size_t kept = std::min<size_t>(c.size - 1, full.size());
    EXPECT_EQ(std::u16string(buffer.data()), full.substr(0, kept));
    EXPECT_EQ(buffer[c.size], u'#') << "wrote past the buffer";
  }
}

// A failed lookup leaves the buffer as it was. Only its first unit is '#', the rest being zero, so
// that is the one checked.
TEST(ModuleFileNameTest, UnknownInstanceAnswersZero) {
  int not_a_module = 0;
  char16_t buffer[16] = {u'#'};
  EXPECT_EQ(GetModuleFileNameW(&not_a_module, buffer, 16), 0u);
  EXPECT_EQ(KsGetLastError(), static_cast<uint32_t>(KS_ERROR_MOD_NOT_FOUND));
  EXPECT_EQ(buffer[0], u'#');
  EXPECT_EQ(KsCallModuleEntry(&not_a_module, KS_THREAD_ATTACH), -1);
  EXPECT_EQ(KsFindModuleInstance(nullptr), nullptr);
}

// ---- Regions ------------------------------------------------------------------------------------

class RegionTest : public ::testing::Test {
 protected:
  // The count may already be above zero when a test starts, so the checks are relative to it.
  void SetUp() override { baseline = KsLiveRegionCount(); }
  void TearDown() override { EXPECT_EQ(KsLiveRegionCount(), baseline) << "a region leaked"; }
  int32_t baseline = 0;
};

TEST_F(RegionTest, CountsLiveRegionsAndNormalisesEdges) {
  HRGN a = CreateRectRgn(10, 20, 30, 40);
  // The same corners as a, given in the opposite order; the bounds must still come out as 10, 20,
  // 30, 40.
  HRGN b = CreateRectRgn(30, 40, 10, 20);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(KsLiveRegionCount(), baseline + 2);

  int32_t bounds[4] = {};
  ASSERT_EQ(KsRegionBounds(b, bounds), 1);
  EXPECT_EQ(std::vector<int32_t>(bounds, bounds + 4), (std::vector<int32_t>{10, 20, 30, 40}));

  EXPECT_EQ(DeleteObject(a), 1);
  EXPECT_EQ(KsLiveRegionCount(), baseline + 1);
  EXPECT_EQ(DeleteObject(b), 1);
}

// A refused delete must not lower the live count either: if the second DeleteObject counted,
// TearDown would find one less than the baseline.
TEST_F(RegionTest, DeletingTwiceNullOrForeignAnswersZero) {
  HRGN region = CreateRectRgn(0, 0, 1, 1);
  ASSERT_EQ(DeleteObject(region), 1);
  EXPECT_EQ(DeleteObject(region), 0);
  EXPECT_EQ(DeleteObject(nullptr), 0);
  int foreign = 0;
  EXPECT_EQ(DeleteObject(&foreign), 0);
  int32_t bounds[4] = {};
  EXPECT_EQ(KsRegionBounds(region, bounds), 0);
}

}  // namespace
