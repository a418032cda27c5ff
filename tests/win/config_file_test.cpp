/*
 * Runs the config.ini reader and writer against real files and compares the result byte for byte.
 * The fixture gives each test an empty folder and the path of a config.ini in it. A test prepares
 * the file with raw Win32 calls, changes it through WriteConfigValue or WriteConfigValues, then
 * checks the bytes, the attributes or permissions, and which names the folder holds. The raw
 * helpers bypass the code under test, so a mistake in its encoding or line endings can't cancel
 * itself out. The folder listing shows whether the intermediate config.ini.new was left behind.
 */
#include "config/config_file.h"

#include <gtest/gtest.h>
#include <windows.h>
// After windows.h.
#include <sddl.h>

#include <set>
#include <string>
#include <string_view>

#include "config/settings.h"

namespace vantrel {
namespace {

// Returns the bytes undecoded. A file that can't be opened gives the same empty string as an empty
// file.
std::string ReadRaw(const std::wstring& path) {
  std::string bytes;
  HANDLE file = CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  char buffer[4096];
  DWORD read = 0;
  // End of file is a successful read of 0 bytes, so both conditions are needed to stop the loop.
  while (ReadFile(file, buffer, sizeof buffer, &read, nullptr) && read > 0) {
    bytes.append(buffer, read);
  }
  CloseHandle(file);
  return bytes;
}

// Replaces the whole content. CREATE_ALWAYS is refused on an existing hidden, system or read-only
// file, so tests write first and set the attributes afterwards.
bool WriteRaw(const std::wstring& path, std::string_view bytes) {
  HANDLE file = CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  if (file == INVALID_HANDLE_VALUE) return false;
  DWORD written = 0;
  const bool ok =
      WriteFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr) &&
      written == bytes.size();
  // CloseHandle stands first so that the short-circuit can't skip it after a failed write; an open
  // handle with no sharing would block the calls that follow.
  return CloseHandle(file) && ok;
}

// Each test gets an empty folder of its own under the temp folder.
class ConfigFileTest : public testing::Test {
 protected:
  // The process id and the test name make the folder unique, so test processes running side by
  // side don't meet. CreateDirectoryW fails on an existing folder, so a test never starts among
  // old files.
  void SetUp() override {
    wchar_t temp[MAX_PATH + 1];
    const DWORD length = GetTempPathW(MAX_PATH + 1, temp);
    ASSERT_GT(length, 0u);
    const auto* test = testing::UnitTest::GetInstance()->current_test_info();
    // GetTempPathW ends its result with a backslash, so the name is joined on directly. Widening
    // the test name char by char works because it is plain ASCII.
    folder_ = std::wstring(temp, length) + L"vantrel_config_" +
              std::to_wstring(GetCurrentProcessId()) + L"_" +
              std::wstring(test->name(), test->name() + std::string_view(test->name()).size());
    ASSERT_TRUE(CreateDirectoryW(folder_.c_str(), nullptr));
    path_ = folder_ + L"\\config.ini";
  }

  // Also runs after a failed assertion, so it copes with whatever state a test leaves.
  void TearDown() override {
    for (const std::wstring& name : FolderContents()) {
      const std::wstring file = folder_ + L"\\" + name;
      // DeleteFileW refuses read-only files, so the attributes are reset first. A folder standing
      // in for a file fails DeleteFileW and goes to RemoveDirectoryW, which needs it to be empty.
      SetFileAttributesW(file.c_str(), FILE_ATTRIBUTE_NORMAL);
      if (!DeleteFileW(file.c_str())) RemoveDirectoryW(file.c_str());
    }
    RemoveDirectoryW(folder_.c_str());
  }

  // Lists hidden and system entries too, and folders as well as files. The set makes comparisons
  // independent of the order the file system reports.
  std::set<std::wstring> FolderContents() const {
    std::set<std::wstring> names;
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW((folder_ + L"\\*").c_str(), &data);
    if (find == INVALID_HANDLE_VALUE) return names;
    do {
      const std::wstring name = data.cFileName;
      if (name != L"." && name != L"..") names.insert(name);
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return names;
  }

  std::wstring folder_;
  // Only a name at first: SetUp creates the folder but no file, so a test that writes nothing
  // beforehand starts without config.ini.
  std::wstring path_;
};

const std::set<std::wstring> kOnlyConfig = {L"config.ini"};

TEST_F(ConfigFileTest, MissingFileReadsAsEmpty) {
  // Starts non-empty to show that the read clears the output even when there is no file, which
  // counts as success.
  std::string bytes = "stale";
  EXPECT_TRUE(ReadConfigFile(path_, bytes));
  EXPECT_EQ(bytes, "");
  EXPECT_EQ(ReadConfigValue(path_, "配置项", "开播时间"), "");
}

TEST_F(ConfigFileTest, FirstWriteCreatesTheFile) {
  ASSERT_TRUE(WriteConfigValue(path_, "配置项", "开播时间", "2024/5/1/8/30/0"));
  EXPECT_EQ(ReadRaw(path_), "[配置项]\r\n开播时间=2024/5/1/8/30/0\r\n");
  EXPECT_EQ(ReadConfigValue(path_, "配置项", "开播时间"), "2024/5/1/8/30/0");
  EXPECT_EQ(FolderContents(), kOnlyConfig);
}

TEST_F(ConfigFileTest, ReplacesTheValueAndKeepsTheRest) {
  ASSERT_TRUE(WriteRaw(path_, "; studio 2\n[配置项]\n开播时间 = 2024/5/1/8/30/0\n备注=x\n\n"));
  ASSERT_TRUE(WriteConfigValue(path_, "配置项", "开播时间", "2024/5/2/8/30/0"));
  // The value is replaced from just after the equals sign: the space before it stays, the one
  // after it goes. The LF endings of the existing lines are kept.
  EXPECT_EQ(ReadRaw(path_), "; studio 2\n[配置项]\n开播时间 =2024/5/2/8/30/0\n备注=x\n\n");
  ASSERT_TRUE(WriteConfigValue(path_, "配置项", "节目时长", "90"));
  // A new key goes after the last non-blank line of its section, ahead of the blank line. It
  // brings its own CRLF even into a file with LF endings.
  EXPECT_EQ(ReadRaw(path_),
            "; studio 2\n[配置项]\n开播时间 =2024/5/2/8/30/0\n备注=x\n节目时长=90\r\n\n");
  EXPECT_EQ(FolderContents(), kOnlyConfig);
}

TEST_F(ConfigFileTest, SaveBuildsTheFileOnDisk) {
  Settings inputs;
  inputs.StartTime = "2024/5/1/8/30/0";
  inputs.ProgrammeMinutes = "90";
  inputs.MonitorNumber = "1";
  inputs.OffsetLeft = "-1920";
  inputs.OffsetTop = "0";
  inputs.AutoReset = "真";
  inputs.ResetWaitSeconds = "60";
  inputs.TextMargin = "10";
  inputs.DigitMargin = "30";
  inputs.FontSize = "300";
  // The first write creates the file and each later one must keep what the earlier ones left. A
  // missing section is added at the end, with no blank line between.
  for (const ProfileWrite& write : SaveWrites(inputs)) {
    ASSERT_TRUE(WriteConfigValue(path_, write.section, write.key, write.value));
  }
  EXPECT_EQ(ReadRaw(path_),
            "[配置项]\r\n开播时间=2024/5/1/8/30/0\r\n节目时长=90\r\n"
            "[显示区域]\r\n显示器=1\r\n左边=-1920\r\n顶边=0\r\n"
            "文字边距微调=10\r\n数字边距微调=30\r\n字体大小=300\r\n"
            "[自动化]\r\n自动重置=真\r\n等待时间=60\r\n");
  EXPECT_EQ(FolderContents(), kOnlyConfig);
}

TEST_F(ConfigFileTest, SaveInOneReplacementEqualsTheWritesOneByOne) {
  // Covers the mixed case: one section present with a spaced key, one unknown section to be kept,
  // and the others still to be added.
  const std::string layout = "; studio\n[显示区域]\n显示器 = 2\n[自定义]\nx=1\n";
  Settings inputs;
  inputs.StartTime = "2024/5/1/08/30/0";
  inputs.ProgrammeMinutes = "45";
  inputs.OffsetTop = "-1080";
  const std::vector<ProfileWrite> writes = SaveWrites(inputs);
  ASSERT_TRUE(WriteRaw(path_, layout));
  for (const ProfileWrite& write : writes) {
    ASSERT_TRUE(WriteConfigValue(path_, write.section, write.key, write.value));
  }
  const std::string oneByOne = ReadRaw(path_);
  // Back to the same starting bytes, so that the single call and the separate writes are compared
  // from an equal state.
  ASSERT_TRUE(WriteRaw(path_, layout));
  ASSERT_TRUE(WriteConfigValues(path_, writes));
  EXPECT_EQ(ReadRaw(path_), oneByOne);
  EXPECT_EQ(FolderContents(), kOnlyConfig);
}

TEST_F(ConfigFileTest, ReadOnlyFileTakesNoneOfSeveralWrites) {
  const std::string original = "[配置项]\r\n节目时长=90\r\n";
  ASSERT_TRUE(WriteRaw(path_, original));
  ASSERT_TRUE(SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_READONLY));
  // All or nothing: the unchanged bytes below show that no part of the list got through.
  EXPECT_FALSE(WriteConfigValues(path_, SaveWrites(Settings{})));
  EXPECT_EQ(ReadRaw(path_), original);
  EXPECT_EQ(FolderContents(), kOnlyConfig);
}

TEST_F(ConfigFileTest, ReadOnlyFileIsNotReplaced) {
  const std::string original = "[配置项]\r\n节目时长=90\r\n";
  ASSERT_TRUE(WriteRaw(path_, original));
  ASSERT_TRUE(SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(WriteConfigValue(path_, "配置项", "节目时长", "60"));
  EXPECT_EQ(ReadRaw(path_), original);
  EXPECT_EQ(FolderContents(), kOnlyConfig);
  // Read-only blocks the write alone; the value can still be read.
  EXPECT_EQ(ReadConfigValue(path_, "配置项", "节目时长"), "90");
}

TEST_F(ConfigFileTest, FileHeldOpenIsNotReplacedAndNoNewFileStays) {
  const std::string original = "[配置项]\r\n节目时长=90\r\n";
  ASSERT_TRUE(WriteRaw(path_, original));
  // Another program reading the file without allowing it to be deleted or
  // renamed over: the new file is written, the replacement fails.
  HANDLE held = CreateFileW(path_.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                            FILE_ATTRIBUTE_NORMAL, nullptr);
  // This share mode also keeps others from opening the file for writing, so rewriting it in place
  // is ruled out as well.
  ASSERT_NE(held, INVALID_HANDLE_VALUE);
  const bool written = WriteConfigValue(path_, "配置项", "节目时长", "60");
  // Closed before the checks, since TearDown couldn't delete the file while this handle is open.
  CloseHandle(held);
  EXPECT_FALSE(written);
  EXPECT_EQ(ReadRaw(path_), original);
  EXPECT_EQ(FolderContents(), kOnlyConfig);
}

TEST_F(ConfigFileTest, MissingFolderFails) {
  const std::wstring missing = folder_ + L"\\missing\\config.ini";
  EXPECT_FALSE(WriteConfigValue(missing, "配置项", "节目时长", "90"));
  std::string bytes = "stale";
  // A missing folder reads like a missing file, as success with no bytes, while the write fails
  // and doesn't create the folder.
  EXPECT_TRUE(ReadConfigFile(missing, bytes));
  EXPECT_EQ(bytes, "");
  EXPECT_TRUE(FolderContents().empty());
}

TEST_F(ConfigFileTest, FolderInPlaceOfTheFileFails) {
  ASSERT_TRUE(CreateDirectoryW(path_.c_str(), nullptr));
  EXPECT_FALSE(WriteConfigValue(path_, "配置项", "节目时长", "90"));
  std::string bytes;
  // Something exists under the name but can't be read as a file, so this is a failure, unlike a
  // missing file. ReadConfigValue gives an empty string in both cases.
  EXPECT_FALSE(ReadConfigFile(path_, bytes));
  EXPECT_EQ(ReadConfigValue(path_, "配置项", "节目时长"), "");
  // The one name here is the folder itself; the check is that no config.ini.new stayed beside it.
  EXPECT_EQ(FolderContents(), kOnlyConfig);
}

// Notepad's "UTF-8" and "Unicode": read, written in the same encoding, every
// other line kept byte for byte.
TEST_F(ConfigFileTest, Utf8WithoutMarkReadAndWrittenAsUtf8) {
  // The Korean comment has no form in GBK, so it survives only if the untouched lines are not
  // converted through that code page. The u8 prefix fixes the bytes whatever the compiler's narrow
  // character set.
  const std::u8string text =
      u8"; 스튜디오\r\n[配置项]\r\n节目时长=90\r\n开播时间=2024/5/1/8/30/0\r\n";
  ASSERT_TRUE(WriteRaw(path_, std::string(text.begin(), text.end())));
  EXPECT_EQ(ReadConfigValue(path_, "配置项", "节目时长"), "90");
  ASSERT_TRUE(WriteConfigValue(path_, "配置项", "节目时长", "45"));
  const std::u8string expected =
      u8"; 스튜디오\r\n[配置项]\r\n节目时长=45\r\n开播时间=2024/5/1/8/30/0\r\n";
  EXPECT_EQ(ReadRaw(path_), std::string(expected.begin(), expected.end()));
  EXPECT_EQ(ReadConfigValue(path_, "配置项", "开播时间"), "2024/5/1/8/30/0");
}

// Builds the byte order mark FF FE and then each unit low byte first: 真, U+771F, becomes 1F 77. A
// character outside the 16-bit range arrives as two surrogate units and needs no special case.
std::string Utf16LeFile(std::u16string_view text) {
  std::string bytes = "\xFF\xFE";
  for (const char16_t c : text) {
    bytes.push_back(static_cast<char>(c & 0xFF));
    bytes.push_back(static_cast<char>(c >> 8));
  }
  return bytes;
}

TEST_F(ConfigFileTest, Utf16ReadAndWrittenAsUtf16) {
  ASSERT_TRUE(WriteRaw(path_, Utf16LeFile(u"; 스튜디오 🎬\r\n[自动化]\r\n自动重置=假\r\n")));
  EXPECT_EQ(ReadConfigValue(path_, "自动化", "自动重置"), "假");
  ASSERT_TRUE(WriteConfigValue(path_, "自动化", "自动重置", "真"));
  // Adds a whole section, so the header, the key and the line endings must be encoded as UTF-16
  // too, not just a replaced value.
  ASSERT_TRUE(WriteConfigValue(path_, "配置项", "节目时长", "90"));
  EXPECT_EQ(ReadRaw(path_), Utf16LeFile(u"; 스튜디오 🎬\r\n[自动化]\r\n自动重置=真\r\n"
                                        u"[配置项]\r\n节目时长=90\r\n"));
  EXPECT_EQ(ReadConfigValue(path_, "自动化", "自动重置"), "真");
  EXPECT_EQ(FolderContents(), kOnlyConfig);
}

// Where nothing can be created beside config.ini but the file itself can be
// written, it is rewritten in place. A folder of the new file's name stands
// in for a folder the operator may not write to: Wine run as root creates
// files in read-only folders, but not a file where a folder is.
TEST_F(ConfigFileTest, NoNewFileBesideItWritesInPlace) {
  ASSERT_TRUE(
      WriteRaw(path_, "; studio\r\n[配置项]\r\n节目时长=90\r\n开播时间=2024/5/1/8/30/0\r\n"));
  ASSERT_TRUE(CreateDirectoryW((path_ + L".new").c_str(), nullptr));
  // One byte shorter than before, so an in-place rewrite must also cut the file's end, or an old
  // byte would remain there.
  ASSERT_TRUE(WriteConfigValue(path_, "配置项", "节目时长", "5"));
  EXPECT_EQ(ReadRaw(path_), "; studio\r\n[配置项]\r\n节目时长=5\r\n开播时间=2024/5/1/8/30/0\r\n");
  Settings cleared;  // as an empty settings window saves them
  cleared.AutoReset = std::string(FlagText(false));
  ASSERT_TRUE(WriteConfigValues(path_, SaveWrites(cleared)));
  EXPECT_EQ(ReadConfigValue(path_, "配置项", "节目时长"), "");
  EXPECT_EQ(ReadConfigValue(path_, "自动化", "自动重置"), "假");
  const std::set<std::wstring> both = {L"config.ini", L"config.ini.new"};
  EXPECT_EQ(FolderContents(), both);
}

TEST_F(ConfigFileTest, NoNewFileBesideItAndNoFileFails) {
  // Writing in place needs an existing config.ini. With none there and the new file's name taken,
  // the write fails and creates nothing.
  ASSERT_TRUE(CreateDirectoryW((path_ + L".new").c_str(), nullptr));
  EXPECT_FALSE(WriteConfigValue(path_, "配置项", "节目时长", "90"));
  const std::set<std::wstring> folder_only = {L"config.ini.new"};
  EXPECT_EQ(FolderContents(), folder_only);
}

TEST_F(ConfigFileTest, NoNewFileBesideItAndReadOnlyFileFails) {
  const std::string original = "[配置项]\r\n节目时长=90\r\n";
  ASSERT_TRUE(WriteRaw(path_, original));
  ASSERT_TRUE(CreateDirectoryW((path_ + L".new").c_str(), nullptr));
  // Closes both ways at once: the folder blocks the new file, the attribute blocks the rewrite in
  // place.
  ASSERT_TRUE(SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_READONLY));
  EXPECT_FALSE(WriteConfigValue(path_, "配置项", "节目时长", "60"));
  EXPECT_EQ(ReadRaw(path_), original);
}

TEST_F(ConfigFileTest, HiddenFileStaysHidden) {
  ASSERT_TRUE(WriteRaw(path_, "[配置项]\r\n节目时长=90\r\n"));
  ASSERT_TRUE(SetFileAttributesW(path_.c_str(), FILE_ATTRIBUTE_HIDDEN));
  ASSERT_TRUE(WriteConfigValue(path_, "配置项", "节目时长", "60"));
  EXPECT_EQ(ReadRaw(path_), "[配置项]\r\n节目时长=60\r\n");
  const DWORD attributes = GetFileAttributesW(path_.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set, so without this check a missing file would pass the
  // test for the hidden bit.
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  EXPECT_NE(attributes & FILE_ATTRIBUTE_HIDDEN, 0u);
  EXPECT_EQ(FolderContents(), kOnlyConfig);
}

// The file's access control list as text (SDDL), the owner left out.
std::wstring AccessList(const std::wstring& path) {
  DWORD needed = 0;
  // Called without a buffer just to learn the size. The results in parentheses below can't be
  // mistaken for SDDL text.
  GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, nullptr, 0, &needed);
  if (needed == 0) return L"(none)";
  std::string buffer(needed, '\0');
  auto* descriptor = reinterpret_cast<PSECURITY_DESCRIPTOR>(buffer.data());
  if (!GetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, descriptor, needed, &needed)) {
    return L"(unreadable)";
  }
  LPWSTR text = nullptr;
  if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(
          descriptor, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
    return L"(unconvertible)";
  }
  // Copied before LocalFree, because the conversion allocates the text and leaves it to the caller
  // to release.
  std::wstring result = text;
  LocalFree(text);
  return result;
}

bool SetAccessList(const std::wstring& path, const wchar_t* sddl) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  if (!ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &descriptor,
                                                            nullptr)) {
    return false;
  }
  const bool set = SetFileSecurityW(path.c_str(), DACL_SECURITY_INFORMATION, descriptor) != FALSE;
  // The conversion allocated the descriptor, so it is released whether or not setting it worked.
  LocalFree(descriptor);
  return set;
}

TEST_F(ConfigFileTest, PermissionsKept) {
  ASSERT_TRUE(WriteRaw(path_, "[配置项]\r\n节目时长=90\r\n"));
  // Full control for the owner and the administrators, read and write for
  // everyone: a file opened up to the operators.
  ASSERT_TRUE(SetAccessList(path_, L"D:P(A;;FA;;;OW)(A;;FA;;;BA)(A;;FRFW;;;WD)"));
  // Read back from the file and not taken from the string above, as Windows may spell the same
  // rights differently.
  const std::wstring before = AccessList(path_);
  ASSERT_TRUE(WriteConfigValue(path_, "配置项", "节目时长", "60"));
  EXPECT_EQ(ReadRaw(path_), "[配置项]\r\n节目时长=60\r\n");
  EXPECT_EQ(AccessList(path_), before);
  EXPECT_EQ(FolderContents(), kOnlyConfig);
}

// A new file left by a crash after it took over the old file's attributes:
// never read, and the next write replaces it.
TEST_F(ConfigFileTest, LeftoverNewFileIsNeverReadAndIsReplaced) {
  ASSERT_TRUE(WriteRaw(path_, "[配置项]\r\n节目时长=90\r\n"));
  ASSERT_TRUE(WriteRaw(path_ + L".new", "[配置项]\r\n节目时长=5\r\n"));
  // Hidden and system attributes make a plain overwrite with CREATE_ALWAYS fail, so the writer has
  // to get past them to reuse the name.
  ASSERT_TRUE(
      SetFileAttributesW((path_ + L".new").c_str(), FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM));
  EXPECT_EQ(ReadConfigValue(path_, "配置项", "节目时长"), "90");
  ASSERT_TRUE(WriteConfigValue(path_, "配置项", "开播时间", "2024/5/1/8/30/0"));
  // The 90 comes from config.ini; a 5 would mean that the leftover had been used as the source.
  EXPECT_EQ(ReadRaw(path_), "[配置项]\r\n节目时长=90\r\n开播时间=2024/5/1/8/30/0\r\n");
  EXPECT_EQ(FolderContents(), kOnlyConfig);
}

TEST_F(ConfigFileTest, OnlyALeftoverNewFileReadsAsNoFile) {
  ASSERT_TRUE(WriteRaw(path_ + L".new", "[配置项]\r\n节目时长=5\r\n"));
  // The leftover holds 5 for this key, yet the read doesn't fall back to it when config.ini is
  // absent.
  EXPECT_EQ(ReadConfigValue(path_, "配置项", "节目时长"), "");
}

TEST_F(ConfigFileTest, HiddenSystemFileKeepsBothAttributes) {
  ASSERT_TRUE(WriteRaw(path_, "[配置项]\r\n节目时长=90\r\n"));
  constexpr DWORD kBoth = FILE_ATTRIBUTE_HIDDEN | FILE_ATTRIBUTE_SYSTEM;
  ASSERT_TRUE(SetFileAttributesW(path_.c_str(), kBoth));
  ASSERT_TRUE(WriteConfigValue(path_, "配置项", "节目时长", "60"));
  EXPECT_EQ(ReadRaw(path_), "[配置项]\r\n节目时长=60\r\n");
  const DWORD attributes = GetFileAttributesW(path_.c_str());
  ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES);
  // Compared with the full mask, since a test for non-zero would pass with just one of the two
  // attributes kept.
  EXPECT_EQ(attributes & kBoth, kBoth);
  EXPECT_EQ(FolderContents(), kOnlyConfig);
}

// The in-place rewrite on a real file, growing and shrinking it.
TEST_F(ConfigFileTest, InPlaceRewritesGrowAndShrinkTheFile) {
  const std::string before = "; studio\r\n[配置项]\r\n节目时长=90\r\n";
  ASSERT_TRUE(WriteRaw(path_, before));
  ASSERT_TRUE(CreateDirectoryW((path_ + L".new").c_str(), nullptr));
  ASSERT_TRUE(WriteConfigValue(path_, "配置项", "开播时间", "2024/5/1/8/30/0"));
  EXPECT_EQ(ReadRaw(path_), before + "开播时间=2024/5/1/8/30/0\r\n");
  // An empty value keeps the key and its equals sign. The file gets 15 bytes shorter, the length
  // of the old value, so its end must be cut.
  ASSERT_TRUE(WriteConfigValue(path_, "配置项", "开播时间", ""));
  EXPECT_EQ(ReadRaw(path_), before + "开播时间=\r\n");
}

TEST_F(ConfigFileTest, LeftoverNewFileIsReplaced) {
  ASSERT_TRUE(WriteRaw(path_ + L".new", "half written"));
  ASSERT_TRUE(WriteConfigValue(path_, "配置项", "节目时长", "90"));
  // Nothing of the leftover text appears: it was neither appended to nor taken as the old content.
  EXPECT_EQ(ReadRaw(path_), "[配置项]\r\n节目时长=90\r\n");
  EXPECT_EQ(FolderContents(), kOnlyConfig);
}

}  // namespace
}  // namespace vantrel
