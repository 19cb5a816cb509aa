// Files through the Windows handle interface: creation dispositions, sharing,
// the read-only attribute and replacing one file by another.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "platform/hosts/headless/headless.h"
#include "platform/win32.h"
#include "tests/support/ScratchFolder.h"

namespace {

namespace fs = std::filesystem;

class FilesTest : public testing::Test {
 public:
  void SetUp() override { headless::Reset(); }
  void TearDown() override {
    headless::Reset();  // closes what a failed test left open
  }

  std::string Path(const char* name) const { return folder_ / name; }

  void Write(const char* name, const std::string& contents) const {
    testsupport::WriteFile(Path(name), contents);
  }
  std::string Read(const char* name) const { return testsupport::ReadFile(Path(name)); }
  void MakeReadOnly(const char* name) const { ASSERT_EQ(chmod(Path(name).c_str(), 0444), 0); }

  HANDLE Open(const char* name, DWORD access, DWORD creation, DWORD share = 0,
              DWORD attributes = FILE_ATTRIBUTE_NORMAL) const {
    return CreateFileA(Path(name).c_str(), access, share, nullptr, creation, attributes, nullptr);
  }

  testsupport::ScratchFolder folder_;
};

TEST_F(FilesTest, CreateFile_DispositionsOnMissingAndExistingFiles) {
  struct Case {
    DWORD creation;
    bool exists;
    bool opens;
    const char* contentsAfter;  // null: the file is not there
  };
  const Case cases[] = {
      {OPEN_EXISTING, false, false, nullptr}, {OPEN_EXISTING, true, true, "old"},
      {CREATE_NEW, false, true, ""},          {CREATE_NEW, true, false, "old"},
      {CREATE_ALWAYS, false, true, ""},       {CREATE_ALWAYS, true, true, ""},
      {OPEN_ALWAYS, false, true, ""},         {OPEN_ALWAYS, true, true, "old"},
      {TRUNCATE_EXISTING, true, true, ""},    {TRUNCATE_EXISTING, false, false, nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "creation " << c.creation << (c.exists ? " on an existing file" : ""));
    fs::remove(Path("f"));
    if (c.exists) Write("f", "old");
    HANDLE file = Open("f", GENERIC_READ | GENERIC_WRITE, c.creation);
    EXPECT_EQ(file != INVALID_HANDLE_VALUE, c.opens);
    if (file != INVALID_HANDLE_VALUE) {
      EXPECT_TRUE(CloseHandle(file));
    }
    EXPECT_EQ(fs::exists(Path("f")), c.contentsAfter != nullptr);
    if (c.contentsAfter) {
      EXPECT_EQ(Read("f"), c.contentsAfter);
    }
  }
}

TEST_F(FilesTest, ReadFile_ShortReadAtTheEndSucceeds) {
  Write("scores", "0050000400001");
  HANDLE file = Open("scores", GENERIC_READ, OPEN_EXISTING, 0, FILE_ATTRIBUTE_READONLY);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  char buffer[5];
  DWORD read = 99;
  std::string pieces[4];
  for (std::string& piece : pieces) {
    ASSERT_TRUE(ReadFile(file, buffer, 5, &read, nullptr));
    piece.assign(buffer, read);
  }
  EXPECT_EQ(pieces[0], "00500");
  EXPECT_EQ(pieces[1], "00400");
  EXPECT_EQ(pieces[2], "001");
  EXPECT_EQ(pieces[3], "");
  EXPECT_TRUE(CloseHandle(file));
}

TEST_F(FilesTest, ReadAndWrite_NeedTheMatchingAccess) {
  HANDLE writer = Open("f", GENERIC_WRITE, CREATE_ALWAYS);
  ASSERT_NE(writer, INVALID_HANDLE_VALUE);
  char buffer[4];
  DWORD count = 0;
  EXPECT_FALSE(ReadFile(writer, buffer, 4, &count, nullptr));
  ASSERT_TRUE(WriteFile(writer, "99999", 5, &count, nullptr));
  EXPECT_EQ(count, DWORD{5});
  EXPECT_TRUE(FlushFileBuffers(writer));
  CloseHandle(writer);

  HANDLE reader = Open("f", GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(reader, INVALID_HANDLE_VALUE);
  EXPECT_FALSE(WriteFile(reader, "1", 1, &count, nullptr));
  EXPECT_FALSE(FlushFileBuffers(reader));
  CloseHandle(reader);
  EXPECT_EQ(Read("f"), "99999");
}

TEST_F(FilesTest, Handles_ClosedOrInvalidAreRefused) {
  HANDLE file = Open("f", GENERIC_READ | GENERIC_WRITE, CREATE_ALWAYS);
  ASSERT_TRUE(CloseHandle(file));
  char buffer[1];
  DWORD count = 0;
  for (HANDLE bad : {file, INVALID_HANDLE_VALUE, HANDLE{nullptr}}) {
    EXPECT_FALSE(ReadFile(bad, buffer, 1, &count, nullptr));
    EXPECT_FALSE(WriteFile(bad, "x", 1, &count, nullptr));
    EXPECT_FALSE(CloseHandle(bad));
  }
  EXPECT_EQ(CreateFileA(nullptr, GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr), INVALID_HANDLE_VALUE);
  EXPECT_EQ(CreateFileA(folder_.path().c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr),
            INVALID_HANDLE_VALUE);
}

TEST_F(FilesTest, ShareModeZero_RefusesEveryOtherOpenUntilClosed) {
  Write("f", "kept");
  HANDLE first = Open("f", GENERIC_READ, OPEN_EXISTING);
  ASSERT_NE(first, INVALID_HANDLE_VALUE);
  EXPECT_EQ(Open("f", GENERIC_READ, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(Open("f", GENERIC_READ, OPEN_EXISTING, 1 /* FILE_SHARE_READ */), INVALID_HANDLE_VALUE);
  // A refused CREATE_ALWAYS must not have emptied the file of the first handle.
  EXPECT_EQ(Open("f", GENERIC_WRITE, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(Read("f"), "kept");
  CloseHandle(first);
  HANDLE second = Open("f", GENERIC_WRITE, CREATE_ALWAYS);
  EXPECT_NE(second, INVALID_HANDLE_VALUE);
  CloseHandle(second);
}

TEST_F(FilesTest, ReadOnlyFile_RefusesWritingTruncationReplacementAndDeletionEvenForRoot) {
  Write("f", "kept");
  MakeReadOnly("f");
  EXPECT_EQ(Open("f", GENERIC_WRITE, OPEN_EXISTING), INVALID_HANDLE_VALUE);
  EXPECT_EQ(Open("f", GENERIC_WRITE, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  EXPECT_EQ(Open("f", GENERIC_READ, CREATE_ALWAYS), INVALID_HANDLE_VALUE);
  Write("new", "new");
  EXPECT_FALSE(MoveFileExA(Path("new").c_str(), Path("f").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_FALSE(DeleteFileA(Path("f").c_str()));
  EXPECT_EQ(Read("f"), "kept");

  HANDLE reader = Open("f", GENERIC_READ, OPEN_EXISTING);
  EXPECT_NE(reader, INVALID_HANDLE_VALUE);
  CloseHandle(reader);
}

TEST_F(FilesTest, CreateWithReadOnlyAttribute_WritesThroughItsHandleThenStaysReadOnly) {
  HANDLE file = Open("f", GENERIC_WRITE, CREATE_NEW, 0, FILE_ATTRIBUTE_READONLY);
  ASSERT_NE(file, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  EXPECT_TRUE(WriteFile(file, "abc", 3, &written, nullptr));
  CloseHandle(file);
  struct stat info {};
  ASSERT_EQ(stat(Path("f").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0222, 0u);
  EXPECT_EQ(Open("f", GENERIC_WRITE, OPEN_EXISTING), INVALID_HANDLE_VALUE);
}

TEST_F(FilesTest, MoveFileEx_ReplacesOnlyWhenAskedAndNotWhileTheTargetIsOpen) {
  Write("new", "new");
  Write("old", "old");
  EXPECT_FALSE(MoveFileExA(Path("new").c_str(), Path("old").c_str(), 0));
  EXPECT_EQ(Read("old"), "old");

  HANDLE open = Open("old", GENERIC_READ, OPEN_EXISTING);
  EXPECT_FALSE(MoveFileExA(Path("new").c_str(), Path("old").c_str(), MOVEFILE_REPLACE_EXISTING));
  CloseHandle(open);

  EXPECT_TRUE(MoveFileExA(Path("new").c_str(), Path("old").c_str(),
                          MOVEFILE_REPLACE_EXISTING | MOVEFILE_WRITE_THROUGH));
  EXPECT_EQ(Read("old"), "new");
  EXPECT_FALSE(fs::exists(Path("new")));
  EXPECT_FALSE(MoveFileExA(Path("missing").c_str(), Path("old").c_str(), MOVEFILE_REPLACE_EXISTING));
  EXPECT_TRUE(MoveFileExA(Path("old").c_str(), Path("fresh").c_str(), 0));
}

TEST_F(FilesTest, DeleteFile_RemovesAClosedFileOnly) {
  Write("f", "x");
  HANDLE open = Open("f", GENERIC_READ, OPEN_EXISTING);
  EXPECT_FALSE(DeleteFileA(Path("f").c_str()));
  CloseHandle(open);
  EXPECT_TRUE(DeleteFileA(Path("f").c_str()));
  EXPECT_FALSE(DeleteFileA(Path("f").c_str()));
}

// A link planted where a new file is to be made: creating the new file fails
// without touching what the link leads to, and deleting the name removes the
// link alone, as Windows does.
TEST_F(FilesTest, Links_CreateNewNeverFollowsThemAndDeleteFileRemovesOnlyTheLink) {
  struct Case {
    const char* what;
    void (*plant)(const std::string& target, const std::string& link);
  };
  const Case cases[] = {
      {"symbolic link", [](const std::string& t, const std::string& l) { fs::create_symlink(t, l); }},
      {"hard link", [](const std::string& t, const std::string& l) { fs::create_hard_link(t, l); }},
      {"dangling symbolic link",
       [](const std::string& t, const std::string& l) { fs::create_symlink(t + ".gone", l); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Write("victim", "precious");
    c.plant(Path("victim"), Path("new"));

    SetLastError(ERROR_SUCCESS);
    EXPECT_EQ(Open("new", GENERIC_WRITE, CREATE_NEW), INVALID_HANDLE_VALUE);
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_FILE_EXISTS));
    EXPECT_TRUE(DeleteFileA(Path("new").c_str()));
    EXPECT_FALSE(fs::exists(fs::symlink_status(Path("new"))));
    EXPECT_EQ(Read("victim"), "precious");

    HANDLE made = Open("new", GENERIC_WRITE, CREATE_NEW);
    ASSERT_NE(made, INVALID_HANDLE_VALUE);
    CloseHandle(made);
    EXPECT_EQ(Read("victim"), "precious");
    fs::remove(Path("new"));
  }
}

TEST_F(FilesTest, Failures_SetTheLastError) {
  fs::create_directory(Path("folder"));
  Write("f", "x");
  MakeReadOnly("f");
  struct Case {
    const char* what;
    bool (*fails)(const FilesTest& test);
    DWORD error;
  };
  const Case cases[] = {
      {"open a missing file",
       [](const FilesTest& t) {
         return t.Open("missing", GENERIC_READ, OPEN_EXISTING) == INVALID_HANDLE_VALUE;
       },
       ERROR_FILE_NOT_FOUND},
      {"open a folder",
       [](const FilesTest& t) {
         return t.Open("folder", GENERIC_READ, OPEN_EXISTING) == INVALID_HANDLE_VALUE;
       },
       ERROR_ACCESS_DENIED},
      {"write a read-only file",
       [](const FilesTest& t) { return t.Open("f", GENERIC_WRITE, OPEN_EXISTING) == INVALID_HANDLE_VALUE; },
       ERROR_ACCESS_DENIED},
      {"create in a missing folder",
       [](const FilesTest& t) {
         return t.Open("missing/f", GENERIC_WRITE, CREATE_NEW) == INVALID_HANDLE_VALUE;
       },
       ERROR_FILE_NOT_FOUND},
      {"delete a folder", [](const FilesTest& t) { return !DeleteFileA(t.Path("folder").c_str()); },
       ERROR_ACCESS_DENIED},
      {"replace a folder",
       [](const FilesTest& t) {
         return !MoveFileExA(t.Path("f").c_str(), t.Path("folder").c_str(), MOVEFILE_REPLACE_EXISTING);
       },
       ERROR_ACCESS_DENIED},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    SetLastError(ERROR_SUCCESS);
    EXPECT_TRUE(c.fails(*this));
    EXPECT_EQ(GetLastError(), c.error);
  }
}

}  // namespace
