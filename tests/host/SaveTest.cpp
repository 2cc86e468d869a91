// Saving: where a save writes, what it refuses, and what it leaves behind when it fails.
#include <fcntl.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>

#include "ModelFixture.h"

namespace kestrum::host::test {
namespace {

namespace fs = std::filesystem;

// The folder's entries, by name.
std::set<std::string> Entries(const fs::path& dir) {
  // Only the folder's own level is listed. A symbolic link appears under its own name even when
  // its target is missing, so links count as entries too.
  std::set<std::string> names;
  for (const auto& entry : fs::directory_iterator(dir))
    names.insert(entry.path().filename().string());
  return names;
}

// Gives each test an empty folder and a document that has a change but no file yet. Tests that
// loop over rows call TearDown and SetUp themselves to start each row afresh, which replaces host,
// dir and doc.
class SaveTest : public ModelTest {
 public:
  void SetUp() override {
    ModelTest::SetUp();
    // The process ID keeps test processes running at the same time out of each other's folders;
    // the removal below clears what an earlier process with the same ID may have left.
    dir = fs::path(::testing::TempDir()) / ("save-test-" + std::to_string(getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    // Saved paths are compared as text with paths under dir. If the temporary folder were itself
    // reached through a link, the resolved path of a save would not match without this.
    dir = fs::canonical(dir);
    doc = NewDocument();
    // Leaves the document modified, so the IsModified checks after a refused save mean something,
    // and gives the tests a name to look for in the file.
    ASSERT_EQ(Table(doc)->AddStyle(1, QdString("Unsaved")), kSuccess);
  }
  // The host goes first, so the folder is still there while idle tasks and the ledger check run.
  void TearDown() override {
    ModelTest::TearDown();
    fs::remove_all(dir);
  }

  // Created without being made the front document, then saved, so that path becomes the file of a
  // second open document.
  IDocument* OtherDocument(const fs::path& path) {
    std::string error;
    IDocument* other = model::CreateDocument(*host, "Other", {{"", 1, 1}}, false, &error);
    EXPECT_NE(other, nullptr) << error;
    EXPECT_EQ(model::SaveDocument(*host, other, path.string()), kSuccess)
        << model::LastFileError(*host);
    return other;
  }

  fs::path dir;
  IDocument* doc = nullptr;
};

TEST_F(SaveTest, RefusedSavesSayWhyInTheUsersTermsAndChangeNothing) {
  struct Row {
    const char* what;
    // Takes the fixture as an argument and reads dir when called, since each row gets a new SetUp
    // after the table is built. Null means the row needs no preparation.
    std::function<void(SaveTest&)> prepare;
    std::string path;  // in the folder
    std::string message;
  };
  // Stands for the folder in the expected messages and is replaced by the real path just before
  // the comparison.
  const std::string d = "<dir>";
  // Some messages are only a part of the full text, because the check searches for them. The long
  // name is 251 + 5 = 256 bytes, one more than the limit.
  const Row rows[] = {
      {"a folder", [](SaveTest& t) { fs::create_directories(t.dir / "sub" / "inside"); }, "sub",
       "<dir>/sub: cannot be saved: it is a folder; give a file name in it, such as "
       "<dir>/sub/Test.kdoc"},
      {"a folder named with a slash", [](SaveTest& t) { fs::create_directories(t.dir / "sub"); },
       "sub/",
       "<dir>/sub/: cannot be saved: it is a folder; give a file name in it, such as "
       "<dir>/sub/Test.kdoc"},
      {"the current folder", nullptr, ".",
       "<dir>/.: cannot be saved: it is a folder; give a file name in it, such as "
       "<dir>/./Test.kdoc"},
      {"a link to a folder", [](SaveTest& t) { fs::create_directory_symlink(t.dir, t.dir / "up"); },
       "up", "<dir>/up: cannot be saved: it is a folder"},
      {"a missing folder", nullptr, "nowhere/x.kdoc",
       "<dir>/nowhere/x.kdoc: cannot be saved: the folder <dir>/nowhere does not exist"},
      {"a name past the system's limit", nullptr, std::string(251, 'n') + ".kdoc",
       ": cannot be saved: the file name is longer than 255 bytes"},
      {"another open document's file", [](SaveTest& t) { t.OtherDocument(t.dir / "other.kdoc"); },
       "other.kdoc",
       "<dir>/other.kdoc: cannot be saved: it is the file of the open document Other; close "
       "that one first, or save under another name"},
      {"a link to another open document's file",
       [](SaveTest& t) {
         t.OtherDocument(t.dir / "other.kdoc");
         fs::create_symlink("other.kdoc", t.dir / "link.kdoc");
       },
       "link.kdoc", "<dir>/link.kdoc: cannot be saved: it is the file of the open document Other"},
      {"a loop of links",
       [](SaveTest& t) {
         // The two links name each other, so following either one never reaches a file. A link may
         // be created before its target exists, which is why the first call succeeds.
         fs::create_symlink("b.kdoc", t.dir / "a.kdoc");
         fs::create_symlink("a.kdoc", t.dir / "b.kdoc");
       },
       "a.kdoc", "<dir>/a.kdoc: cannot be saved: too many symbolic links"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Ends the previous row, or the framework's own SetUp for the first one, with the full ledger
    // check. The framework's TearDown then closes the last row.
    TearDown();
    SetUp();
    if (row.prepare) row.prepare(*this);
    const auto before = Entries(dir);
    std::map<std::string, std::string> contents;
    // symlink_status looks at the link itself. Following it would throw on the loop of links, and
    // only plain files have contents to compare.
    for (const auto& name : before)
      if (fs::is_regular_file(fs::symlink_status(dir / name))) contents[name] = Read(dir / name);
    // Joined as text so that the save gets the row's path exactly as written, with its trailing
    // slash or dot.
    EXPECT_NE(model::SaveDocument(*host, doc, dir.string() + "/" + row.path), kSuccess);
    std::string expected = row.message;
    // Replaces every occurrence, since a message may name the folder twice, once for the refused
    // path and once for the suggested one.
    for (size_t at; (at = expected.find(d)) != std::string::npos;)
      expected.replace(at, d.size(), dir.string());
    EXPECT_NE(model::LastFileError(*host).find(expected), std::string::npos)
        << model::LastFileError(*host);
    EXPECT_TRUE(doc->IsModified());
    // The document had no file before, so a refused save must not give it one.
    EXPECT_TRUE(doc->GetFile().IsEmpty());
    // Equal listings also show that the refused save left no temporary behind.
    EXPECT_EQ(Entries(dir), before);
    for (const auto& [name, text] : contents) EXPECT_EQ(Read(dir / name), text) << name;
  }
}

TEST_F(SaveTest, ASaveThroughASymbolicLinkWritesTheFileItNamesAndKeepsTheLink) {
  struct Row {
    const char* what;
    std::function<void(SaveTest&)> prepare;
    const char* saved;  // the file that takes the document
  };
  // The links are absolute, relative and dangling in turn. In the last row there is nothing to
  // replace, so the save has to create the target.
  const Row rows[] = {
      {"a link to a file",
       [](SaveTest& t) {
         Write(t.dir / "real.kdoc", "old");
         fs::create_symlink(t.dir / "real.kdoc", t.dir / "link.kdoc");
       },
       "real.kdoc"},
      {"a relative link through another",
       [](SaveTest& t) {
         fs::create_directories(t.dir / "files");
         Write(t.dir / "files" / "real.kdoc", "old");
         // A relative target is resolved from the folder of the link that holds it. link.kdoc
         // leads to files/middle.kdoc, whose target real.kdoc is therefore files/real.kdoc and not
         // a file beside link.kdoc.
         fs::create_symlink("files/middle.kdoc", t.dir / "link.kdoc");
         fs::create_symlink("real.kdoc", t.dir / "files" / "middle.kdoc");
       },
       "files/real.kdoc"},
      {"a link to a file not there yet",
       [](SaveTest& t) { fs::create_symlink("made.kdoc", t.dir / "link.kdoc"); }, "made.kdoc"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    TearDown();
    SetUp();
    row.prepare(*this);
    ASSERT_EQ(model::SaveDocument(*host, doc, (dir / "link.kdoc").string()), kSuccess)
        << model::LastFileError(*host);
    EXPECT_TRUE(fs::is_symlink(dir / "link.kdoc"));
    // The document takes the resolved file as its own, not the link it was saved through.
    EXPECT_EQ(doc->GetFile().GetPath(), (dir / row.saved).string());
    EXPECT_NE(Read(dir / row.saved).find("\"Unsaved\""), std::string::npos);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(model::DocumentFileProblem(*host, (dir / "link.kdoc").string()), std::nullopt);
  }
}

TEST_F(SaveTest, AFileAnotherProgramChangedIsReplacedOnlyWhenAsked) {
  const fs::path path = dir / "shared.kdoc";
  ASSERT_EQ(model::SaveDocument(*host, doc, path.string()), kSuccess);
  EXPECT_FALSE(model::FileChangedOnDisk(*host, doc));
  // Saving again what this host wrote itself asks nothing.
  ASSERT_EQ(Table(doc)->AddStyle(1, QdString("Second")), kSuccess);
  ASSERT_EQ(model::SaveDocument(*host, doc), kSuccess) << model::LastFileError(*host);

  struct Row {
    const char* what;
    std::function<void()> change;
  };
  const Row rows[] = {
      {"rewritten by another program",
       [&] {
         // Taken before the rewrite, because the new time is set relative to the old one.
         struct stat info {};
         ::stat(path.c_str(), &info);
         std::string text = Read(path);
         // Both words have six letters, so the file keeps its size and a comparison of sizes alone
         // would miss the change.
         text.replace(text.find("Second"), 6, "Secund");
         Write(path, text);
         // As a later write would: the clock the file system stamps with is coarse.
         const timespec later{info.st_mtim.tv_sec + 2, info.st_mtim.tv_nsec};
         const timespec times[2] = {later, later};
         ::utimensat(AT_FDCWD, path.c_str(), times, 0);
       }},
      {"replaced by another file of the same size and time",
       [&] {
         // The bytes, size and modification time are all carried over. The rename then puts a
         // different file, with its own inode, at the path, so neither size nor time can reveal
         // the swap.
         struct stat info {};
         ::stat(path.c_str(), &info);
         Write(dir / "replacement", Read(path));
         const timespec times[2] = {info.st_atim, info.st_mtim};
         ::utimensat(AT_FDCWD, (dir / "replacement").c_str(), times, 0);
         fs::rename(dir / "replacement", path);
       }},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    // Gives the document a change of its own to save; the row's text makes the style name differ
    // from the earlier one.
    ASSERT_EQ(Table(doc)->AddStyle(1, QdString(std::string("Mine ") + row.what)), kSuccess);
    row.change();
    // Read after the change, so the comparison below proves that the refused save left the other
    // program's version alone.
    const std::string theirs = Read(path);
    EXPECT_TRUE(model::FileChangedOnDisk(*host, doc));
    EXPECT_EQ(model::SaveDocument(*host, doc), kNotAllowedError);
    EXPECT_EQ(model::LastFileError(*host),
              path.string() +
                  ": cannot be saved: another program changed the file since it was opened or "
                  "last saved; save under another name to keep both");
    EXPECT_EQ(Read(path), theirs);
    EXPECT_TRUE(doc->IsModified());
    // The empty path means the document's own file, and the last argument asks for the replacement
    // that was refused above.
    ASSERT_EQ(model::SaveDocument(*host, doc, {}, true), kSuccess) << model::LastFileError(*host);
    EXPECT_NE(Read(path).find("Mine"), std::string::npos);
    // The forced save becomes the new state to compare with, which is what lets the next row start
    // from an unchanged file.
    EXPECT_FALSE(model::FileChangedOnDisk(*host, doc));
  }

  // Opened from the file, the document knows the file as it was read.
  model::CloseDocument(*host, doc);
  // The old pointer is dead after the close, so the member is set to the reopened document for the
  // rest of the test.
  doc = model::OpenDocumentFile(*host, path.string());
  ASSERT_NE(doc, nullptr) << model::LastFileError(*host);
  EXPECT_FALSE(model::FileChangedOnDisk(*host, doc));
  // One added space is harmless to the content but makes the file differ from what was read on
  // opening.
  Write(path, Read(path) + " ");
  EXPECT_EQ(model::SaveDocument(*host, doc), kNotAllowedError);
  // Gone from the disk, there is nothing to lose: the save makes it again.
  fs::remove(path);
  // Goes through without the replace argument, unlike the saves over a changed file.
  EXPECT_EQ(model::SaveDocument(*host, doc), kSuccess) << model::LastFileError(*host);
}

TEST_F(SaveTest, ASavePastTheFileSizeLimitFailsWithAMessageAndLeavesNoTemporary) {
  const fs::path path = dir / "limited.kdoc";
  ASSERT_EQ(model::SaveDocument(*host, doc, path.string()), kSuccess);
  const std::string old = Read(path);
  // Makes the next save clearly larger than the first one plus the 100 bytes of room allowed
  // below.
  for (int i = 0; i < 40; ++i)
    ASSERT_EQ(Table(doc)->AddStyle(1, QdString("Style " + std::to_string(i))), kSuccess);
  const auto before = Entries(dir);
  rlimit saved{};
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
  rlimit small = saved;
  // Only the soft limit is lowered. The hard limit stays, so the process may raise the soft one
  // again without special rights.
  small.rlim_cur = static_cast<rlim_t>(old.size() + 100);
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  // The limit holds for the whole process, so the result is kept and the limit restored before any
  // check can write output or leave the test.
  const ErrorCode code = model::SaveDocument(*host, doc);
  setrlimit(RLIMIT_FSIZE, &saved);
  EXPECT_EQ(code, kFileWriteError);
  EXPECT_EQ(model::LastFileError(*host),
            path.string() + ": cannot be saved: the file would be larger than the system allows");
  EXPECT_TRUE(doc->IsModified());
  // The old file must survive whole, which writing over it in place could not promise once the
  // limit was hit.
  EXPECT_EQ(Read(path), old);
  EXPECT_EQ(Entries(dir), before);
  // Within the limit again, the same save goes through.
  EXPECT_EQ(model::SaveDocument(*host, doc), kSuccess) << model::LastFileError(*host);
}

TEST_F(SaveTest, TemporariesLeftByKilledSavesAreRemovedAndOnlyThose) {
  // Yields the ID of a process that no longer exists. The child leaves through _exit, so it runs
  // none of the test program's exit handlers, and waitpid reaps it; unreaped, its ID would still
  // count as taken.
  pid_t child = fork();
  if (child == 0) _exit(0);
  ASSERT_GT(child, 0);
  waitpid(child, nullptr, 0);
  // The parent of this test process serves as a running process other than the one doing the save.
  const std::string dead = std::to_string(child), live = std::to_string(getppid());
  auto make = [&](const std::string& name, bool old) {
    Write(dir / name, "partial");
    if (!old) return;
    // Both times are set one hour back; files made without this keep the current time.
    const timespec hourAgo{time(nullptr) - 3600, 0};
    const timespec times[2] = {hourAgo, hourAgo};
    ::utimensat(AT_FDCWD, (dir / name).c_str(), times, 0);
  };
  struct Row {
    std::string name;
    bool old;
    bool stays;
  };
  // Only the first row meets every condition for removal. Each of the others breaks one: it is
  // recent, its process is alive, its name has no process ID, it has an ending too many, or it
  // lacks the leading dot.
  const Row rows[] = {
      {".kestrum-save-" + dead + "-a1B2c3", true, false},
      {".kestrum-save-" + dead + "-d4E5f6", false, true},  // perhaps still being written
      {".kestrum-save-" + live + "-a1B2c3", true, true},   // its save is still running
      {".kestrum-save-notes", true, true},
      {".kestrum-save-" + dead + "-a1B2c3.kdoc", true, true},
      {"kestrum-save-" + dead + "-a1B2c3", true, true},
  };
  for (const Row& row : rows) make(row.name, row.old);
  // Saving into the folder is what sets off the removal; the test makes no separate call for it.
  ASSERT_EQ(model::SaveDocument(*host, doc, (dir / "saved.kdoc").string()), kSuccess)
      << model::LastFileError(*host);
  const auto after = Entries(dir);
  for (const Row& row : rows) EXPECT_EQ(after.count(row.name), row.stays ? 1u : 0u) << row.name;
  EXPECT_EQ(after.size(), 6u);  // the five kept and the saved file
}

TEST_F(SaveTest, ANameNearTheSystemsLimitSavesAndOpensAgain) {
  // 250 + 5 = 255 bytes, exactly the limit. A temporary named by adding anything to this name
  // would be too long to create, so the save must name it independently.
  const fs::path path = dir / (std::string(250, 'l') + ".kdoc");
  ASSERT_EQ(path.filename().string().size(), 255u);
  ASSERT_EQ(model::SaveDocument(*host, doc, path.string()), kSuccess)
      << model::LastFileError(*host);
  EXPECT_EQ(Entries(dir), std::set<std::string>{path.filename().string()});
  model::CloseDocument(*host, doc);
  IDocument* again = model::OpenDocumentFile(*host, path.string());
  ASSERT_NE(again, nullptr) << model::LastFileError(*host);
  // Reopening and finding the style shows that the long name works for reading as well as for
  // writing.
  EXPECT_EQ(Names(again).back(), "Unsaved");
}

}  // namespace
// A group the user may give a file other than their own, or none.
std::optional<gid_t> OtherGroup() {
  // Root may give a file to any group, so a fixed one will do, whether or not root belongs to it.
  if (geteuid() == 0) return gid_t{1};
  gid_t groups[64];
  // Returns -1 on failure, for example with more than 64 groups; the loop then runs zero times and
  // the result is empty.
  int count = getgroups(64, groups);
  for (int i = 0; i < count; ++i)
    if (groups[i] != getegid()) return groups[i];
  return std::nullopt;
}

TEST_F(SaveTest, ASaveKeepsWhoMayReadAndWriteTheFile) {
  const fs::path path = dir / "private.kdoc";
  ASSERT_EQ(model::SaveDocument(*host, doc, path.string()), kSuccess);
  struct Row {
    const char* what;
    mode_t mode;
    // Empty leaves the group as it is, which is also the outcome when OtherGroup finds none.
    std::optional<gid_t> group;
    const char* attribute;  // an extended attribute set on the file, kept by the save
  };
  // The rows run in turn on the same file. The read-only one can still be saved because replacing
  // a file needs write permission on the folder, not on the file.
  const Row rows[] = {
      {"private", 0600, std::nullopt, nullptr},
      {"readable by the group", 0640, std::nullopt, nullptr},
      {"writable by the group", 0664, OtherGroup(), nullptr},
      {"read-only", 0444, std::nullopt, nullptr},
      {"with an attribute", 0600, std::nullopt, "user.kestrum-test"},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.what);
    ASSERT_EQ(::chmod(path.c_str(), row.mode), 0);
    if (row.group) {
      // An owner of -1 tells chown to leave the owner unchanged.
      ASSERT_EQ(::chown(path.c_str(), static_cast<uid_t>(-1), *row.group), 0);
    }
    // The value is stored as four bytes without a terminating zero. If the call fails, the row is
    // skipped, and any reason other than missing support counts as a test failure.
    if (row.attribute && ::setxattr(path.c_str(), row.attribute, "kept", 4, 0) != 0) {
      EXPECT_EQ(errno, ENOTSUP) << "the file system takes no attributes";
      continue;
    }
    struct stat before {};
    // Taken after the mode and group are set, so it holds what the save has to reproduce.
    ASSERT_EQ(::stat(path.c_str(), &before), 0);
    ASSERT_EQ(Table(doc)->AddStyle(1, QdString(std::string("Style ") + row.what)), kSuccess);
    ASSERT_EQ(model::SaveDocument(*host, doc), kSuccess) << model::LastFileError(*host);
    struct stat after {};
    ASSERT_EQ(::stat(path.c_str(), &after), 0);
    EXPECT_NE(after.st_ino, before.st_ino) << "replaced, not written in place";
    // The mask includes the set-user, set-group and sticky bits, so a save that added one of them
    // would fail here.
    EXPECT_EQ(after.st_mode & 07777, row.mode);
    EXPECT_EQ(after.st_gid, before.st_gid);
    EXPECT_EQ(after.st_uid, before.st_uid);
    if (row.attribute) {
      // Zeroed and longer than the value, so the four bytes read back form a terminated string for
      // the comparison.
      char value[8] = {};
      EXPECT_EQ(::getxattr(path.c_str(), row.attribute, value, sizeof value), 4);
      EXPECT_STREQ(value, "kept");
    }
    EXPECT_NE(Read(path).find(std::string("Style ") + row.what), std::string::npos);
  }

  // A new file gets what the user's umask gives.
  for (mode_t mask : {mode_t{022}, mode_t{077}}) {
    SCOPED_TRACE(mask);
    const fs::path fresh = dir / ("fresh-" + std::to_string(mask) + ".kdoc");
    // The umask belongs to the whole process, so it is put back straight after the save, before an
    // assertion can leave the test.
    const mode_t old = ::umask(mask);
    ErrorCode saved = model::SaveDocument(*host, doc, fresh.string());
    ::umask(old);
    ASSERT_EQ(saved, kSuccess) << model::LastFileError(*host);
    struct stat info {};
    ASSERT_EQ(::stat(fresh.c_str(), &info), 0);
    // With mask 022 this expects 0644, and with 077 it expects 0600.
    EXPECT_EQ(info.st_mode & 0777, 0666 & ~mask);
  }
}

// Run by a user who may write the folder but not give the file its group: nothing is replaced.
TEST_F(SaveTest, ASaveThatCannotKeepTheFilesGroupReplacesNothing) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to make a file of a group the saver is not in";
  const fs::path path = dir / "shared.kdoc";
  ASSERT_EQ(model::SaveDocument(*host, doc, path.string()), kSuccess);
  // With the file and the folder open to everyone, the group is the only thing left that can stop
  // the child's save.
  ASSERT_EQ(::chmod(path.c_str(), 0666), 0);
  ASSERT_EQ(::chmod(dir.c_str(), 0777), 0);
  ASSERT_EQ(Table(doc)->AddStyle(1, QdString("Theirs")), kSuccess);
  const std::string before = Read(path);
  const std::set<std::string> entries = Entries(dir);
  // The child works on its own copy of the host and document, and gives up root for itself alone;
  // the parent keeps its rights for the checks and the cleanup.
  pid_t child = fork();
  ASSERT_GE(child, 0);
  // The groups go before the user ID, because a process that is no longer root may not change
  // them. Exit code 3 means the rights could not be dropped, 1 a wrong result and 0 success.
  if (child == 0) {
    // As nobody: the folder and the file are writable, the group root is not theirs to give.
    if (setgroups(0, nullptr) != 0 || setgid(65534) != 0 || setuid(65534) != 0) _exit(3);
    ErrorCode saved = model::SaveDocument(*host, doc);
    const std::string message = model::LastFileError(*host);
    const std::string expected =
        path.string() + ": cannot be saved: its group root cannot be kept: ";
    // The start and the end of the message are checked; the reason between them is left open.
    if (saved != kFileWriteError || message.rfind(expected, 0) != 0 ||
        message.find("; nothing was replaced") == std::string::npos) {
      fprintf(stderr, "saved %d: %s\n", static_cast<int>(saved), message.c_str());
      _exit(1);
    }
    // The child must not return into the test framework, where it would run TearDown on the shared
    // folder and carry on with the remaining tests.
    _exit(0);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // On failure the raw status is printed, which holds the exit code in its second byte: code 1
  // shows as 256 and code 3 as 768.
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_EQ(Read(path), before);
  EXPECT_EQ(Entries(dir), entries) << "no temporary is left";
}

TEST_F(SaveTest, ALinkPutInPlaceOfTheFileIsAskedAboutAndNeverWrittenThrough) {
  const fs::path own = dir / "own.kdoc", other = dir / "other.kdoc";
  ASSERT_EQ(model::SaveDocument(*host, doc, own.string()), kSuccess);
  // Known contents, so that any write through the link would show.
  Write(other, "another document\n");
  ASSERT_EQ(Table(doc)->AddStyle(1, QdString("Mine")), kSuccess);
  // Another program puts a link to another file where the document's file was.
  fs::remove(own);
  // From here on, simply opening the document's own path would reach other.kdoc.
  fs::create_symlink(other, own);

  // The result carries two texts, a full question and a brief form, and both must name the path
  // and where it now leads.
  std::optional<DiskChange> change = model::FileChangeOnDisk(*host, doc);
  ASSERT_TRUE(change.has_value());
  EXPECT_EQ(change->question, own.string() + " now leads to " + other.string() +
                                  ", not to the file that was opened or last saved");
  EXPECT_EQ(change->brief, own.string() + " now leads to " + other.string());
  EXPECT_EQ(model::SaveDocument(*host, doc), kNotAllowedError);
  EXPECT_EQ(model::LastFileError(*host),
            own.string() + ": cannot be saved: it now leads to " + other.string() +
                ", not to the file that was opened or last saved; save under another name to "
                "keep both");
  EXPECT_EQ(Read(other), "another document\n");
  // The refusal leaves the link in place as well as the file behind it.
  EXPECT_TRUE(fs::is_symlink(own));

  // Replacing replaces the link with the document's file; what it led to stays.
  ASSERT_EQ(model::SaveDocument(*host, doc, {}, true), kSuccess) << model::LastFileError(*host);
  // Differs from saving through a link the user named, which is followed and kept. This link
  // appeared after the save, so it is treated as a change to the file and replaced.
  EXPECT_FALSE(fs::is_symlink(own));
  EXPECT_NE(Read(own).find("\"Mine\""), std::string::npos);
  EXPECT_EQ(Read(other), "another document\n");
  EXPECT_EQ(doc->GetFile().GetPath(), own.string());
  // The regular file just written is the new state to compare with, so the question does not come
  // up again.
  EXPECT_FALSE(model::FileChangedOnDisk(*host, doc));
}

}  // namespace kestrum::host::test
