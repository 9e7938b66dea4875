// The file reader and writer through Win32: what a user names on Windows (devices, pipes,
// folders, names beyond ASCII, CRLF sources) reads as on Linux, without a wait.
#include <filesystem>
#include <optional>
#include <string>
#include <thread>

#include <gtest/gtest.h>
#include <windows.h>

#include "files/read_file.h"
#include "files/write_file.h"
#include "windows/win32_support.h"

namespace virk::test {
namespace {

using win32test::PipeServer;
using win32test::TempFolder;
using win32test::Utf8;

std::span<const std::uint8_t> Bytes(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

TEST(Win32FileReader, SaysWhatEachKindOfNameIs) {
  TempFolder folder;
  const std::string crlf = "DAT\r\n org 0\r\n\x1A";
  const std::string good = folder.Write(L"good.spin", crlf);
  const std::string accented = folder.Write(L"Gr\u00fc\u00dfe \u0444.spin", "CON\n");
  std::filesystem::create_directory(folder.Path() / L"folder.spin");
  PipeServer pipe;  // nobody answers on it: a read would wait for ever
  struct Case {
    std::string path;
    std::optional<FileError> error;
    std::string bytes;
  } cases[] = {
      {good, std::nullopt, crlf},  // bytes as they are: no text mode
      {accented, std::nullopt, "CON\n"},
      {Utf8((folder.Path() / L"folder.spin").wstring()), FileError::Directory, ""},
      {Utf8((folder.Path() / L"missing.spin").wstring()), FileError::NotFound, ""},
      {Utf8((folder.Path() / L"no folder" / L"x.spin").wstring()), FileError::NotFound, ""},
      {"NUL", FileError::NotRegular, ""},
      {pipe.Name(), FileError::NotRegular, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const FileContents read = ReadRegularFile(c.path);
    if (!c.error) {
      ASSERT_TRUE(read) << read.error().Message(c.path);
      EXPECT_EQ(*read, c.bytes);
    } else {
      ASSERT_FALSE(read);
      EXPECT_EQ(read.error().kind, *c.error);
    }
  }
  // Forward and back slashes name the same file.
  std::string forward = good;
  for (char& ch : forward)
    if (ch == '\\') ch = '/';
  EXPECT_TRUE(ReadRegularFile(forward));
}

// A program's arguments come in the system's code page: such a name reads too.
TEST(Win32FileReader, TakesANameInTheSystemsCodePage) {
  TempFolder folder;
  const std::wstring name = (folder.Path() / L"caf\u00e9.spin").wstring();
  folder.Write(L"caf\u00e9.spin", "DAT\n");
  char narrow[MAX_PATH * 2];
  BOOL lossy = FALSE;
  const int n = WideCharToMultiByte(CP_ACP, 0, name.c_str(), -1, narrow, sizeof narrow, nullptr, &lossy);
  if (n <= 0 || lossy) GTEST_SKIP() << "the system's code page has no \u00e9";
  const FileContents read = ReadRegularFile(narrow);
  ASSERT_TRUE(read) << read.error().Message(narrow);
  EXPECT_EQ(*read, "DAT\n");
}

TEST(Win32FileReader, RefusesWhatIsOverTheLimit) {
  TempFolder folder;
  const std::string path = folder.Write(L"big.bin", std::string(101, 'x'));
  const FileContents read = ReadRegularFile(path, 100);
  ASSERT_FALSE(read);
  EXPECT_EQ(read.error().kind, FileError::TooLarge);
  EXPECT_EQ(read.error().Message("big.bin"), "big.bin is too large (101 bytes)");
  EXPECT_TRUE(ReadRegularFile(path, 101));
}

TEST(Win32FileWriter, ReplacesWholeAndKeepsReadOnly) {
  TempFolder folder;
  const std::string path = folder.Write(L"VIRK.ini", "old");
  const std::wstring wide = (folder.Path() / L"VIRK.ini").wstring();
  ASSERT_TRUE(SetFileAttributesW(wide.c_str(), FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(WriteFileReplacing(path, Bytes("new\r\nbytes")));
  EXPECT_EQ(*ReadRegularFile(path), "new\r\nbytes");
  EXPECT_TRUE(GetFileAttributesW(wide.c_str()) & FILE_ATTRIBUTE_READONLY);
  // No temporary file is left beside it.
  int files = 0;
  for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(folder.Path())) ++files;
  EXPECT_EQ(files, 1);

  const std::string fresh = Utf8((folder.Path() / L"n\u00e9w.eeprom").wstring());
  ASSERT_TRUE(WriteFileReplacing(fresh, Bytes("x")));
  EXPECT_EQ(*ReadRegularFile(fresh), "x");
  EXPECT_TRUE(IsSameFile(fresh, fresh));
  EXPECT_FALSE(IsSameFile(fresh, path));

  const auto intoFolder = WriteFileReplacing(Utf8(folder.Path().wstring()), Bytes("x"));
  ASSERT_FALSE(intoFolder);
  EXPECT_EQ(intoFolder.error(), "it is a directory");
  EXPECT_FALSE(WriteFileReplacing(Utf8((folder.Path() / L"no folder" / L"x").wstring()), Bytes("x")));
}

}  // namespace
}  // namespace virk::test
