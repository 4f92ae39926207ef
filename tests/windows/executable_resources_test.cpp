// The built executable as Windows sees it: PE header fields, the application manifest, the icon
// group and the version block. Environment: VELVARO_TEST_EXE (the executable), VELVARO_TEST_MANIFEST
// (the manifest's source file), VELVARO_TEST_ICON (the .ico the icon group comes from).
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace {

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// The resource types, as wide names (RT_* follow UNICODE, which this test does not define).
const LPCWSTR kIcon = MAKEINTRESOURCEW(3);
const LPCWSTR kGroupIcon = MAKEINTRESOURCEW(14);
const LPCWSTR kManifest = MAKEINTRESOURCEW(24);

template <class T>
T read_at(const std::string& data, std::size_t offset) {
  T value{};
  if (offset + sizeof(T) <= data.size()) std::memcpy(&value, data.data() + offset, sizeof(T));
  return value;
}

class ExecutableResources : public ::testing::Test {
 protected:
  void SetUp() override {
    exe_ = env("VELVARO_TEST_EXE");
    ASSERT_FALSE(exe_.empty()) << "VELVARO_TEST_EXE is not set";
    module_ = LoadLibraryExW(exe_.c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE);
    ASSERT_NE(module_, nullptr) << "cannot load " << exe_.string();
  }
  void TearDown() override {
    if (module_) FreeLibrary(module_);
  }

  std::string resource(LPCWSTR type, LPCWSTR name) const {
    HRSRC found = FindResourceW(module_, name, type);
    if (!found) return {};
    HGLOBAL loaded = LoadResource(module_, found);
    const void* bytes = loaded ? LockResource(loaded) : nullptr;
    return bytes ? std::string(static_cast<const char*>(bytes), SizeofResource(module_, found)) : std::string();
  }

  std::vector<std::wstring> names_of(LPCWSTR type) const {
    std::vector<std::wstring> names;
    EnumResourceNamesW(
        module_, type,
        [](HMODULE, LPCWSTR, LPWSTR name, LONG_PTR out) -> BOOL {
          auto* list = reinterpret_cast<std::vector<std::wstring>*>(out);
          list->push_back(IS_INTRESOURCE(name) ? L"#" + std::to_wstring(reinterpret_cast<ULONG_PTR>(name)) : name);
          return TRUE;
        },
        reinterpret_cast<LONG_PTR>(&names));
    return names;
  }

  std::filesystem::path exe_;
  HMODULE module_ = nullptr;
};

TEST_F(ExecutableResources, GuiSubsystemAndOneMebibyteMainStack) {
  std::string image = read_file(exe_);
  auto pe = read_at<std::uint32_t>(image, 0x3c);
  ASSERT_EQ(image.substr(pe, 4), std::string("PE\0\0", 4));
  auto headers = read_at<IMAGE_NT_HEADERS64>(image, pe);
  EXPECT_EQ(headers.FileHeader.Machine, IMAGE_FILE_MACHINE_AMD64);
  EXPECT_EQ(headers.OptionalHeader.Magic, IMAGE_NT_OPTIONAL_HDR64_MAGIC);
  EXPECT_EQ(headers.OptionalHeader.Subsystem, IMAGE_SUBSYSTEM_WINDOWS_GUI);
  EXPECT_EQ(headers.OptionalHeader.SizeOfStackReserve, 1048576u);
}

TEST_F(ExecutableResources, ManifestDeclaresOnlyCommonControlsSix) {
  EXPECT_EQ(names_of(kManifest), std::vector<std::wstring>{L"#1"});
  std::string manifest = resource(kManifest, MAKEINTRESOURCEW(1));
  EXPECT_EQ(manifest, read_file(env("VELVARO_TEST_MANIFEST")));
  EXPECT_NE(manifest.find(R"(name="Microsoft.Windows.Common-Controls" version="6.0.0.0")"), std::string::npos);
  EXPECT_NE(manifest.find(R"(processorArchitecture="*")"), std::string::npos);
  EXPECT_NE(manifest.find(R"(language="*")"), std::string::npos);
  // One dependency, and no DPI, privilege or compatibility settings.
  std::size_t dependencies = 0;
  for (auto at = manifest.find("<dependentAssembly"); at != std::string::npos;
       at = manifest.find("<dependentAssembly", at + 1))
    ++dependencies;
  EXPECT_EQ(dependencies, 1u);
  for (const char* absent : {"dpiAware", "dpiAwareness", "requestedExecutionLevel", "trustInfo", "compatibility"})
    EXPECT_EQ(manifest.find(absent), std::string::npos) << absent;
}

#pragma pack(push, 2)
struct GroupIconEntry {  // GRPICONDIRENTRY
  BYTE width, height, colors, reserved;
  WORD planes, bit_count;
  DWORD bytes;
  WORD id;
};
#pragma pack(pop)

TEST_F(ExecutableResources, IconGroupHoldsTheSixPngImagesOfIconIco) {
  ASSERT_EQ(names_of(kGroupIcon).size(), 1u);
  std::wstring group_name = names_of(kGroupIcon).front();
  std::string group = resource(kGroupIcon, group_name[0] == L'#'
                                                  ? MAKEINTRESOURCEW(std::stoi(group_name.substr(1)))
                                                  : group_name.c_str());
  ASSERT_GE(group.size(), 6u);
  EXPECT_EQ(read_at<WORD>(group, 2), 1);  // icons, not cursors
  WORD count = read_at<WORD>(group, 4);
  ASSERT_EQ(count, 6);
  ASSERT_EQ(group.size(), 6u + count * sizeof(GroupIconEntry));

  // The .ico file: a 6-byte header, 16-byte entries, then the images at their offsets.
  std::string ico = read_file(env("VELVARO_TEST_ICON"));
  const int sizes[] = {32, 16, 24, 48, 64, 256};
  for (int i = 0; i < count; ++i) {
    SCOPED_TRACE("image " + std::to_string(i));
    auto entry = read_at<GroupIconEntry>(group, 6 + i * sizeof(GroupIconEntry));
    EXPECT_EQ(entry.width == 0 ? 256 : entry.width, sizes[i]);
    EXPECT_EQ(entry.height == 0 ? 256 : entry.height, sizes[i]);
    EXPECT_EQ(entry.bit_count, 32);
    std::string image = resource(kIcon, MAKEINTRESOURCEW(entry.id));
    EXPECT_EQ(image.size(), entry.bytes);
    EXPECT_TRUE(image.starts_with("\x89PNG\r\n\x1a\n"));
    auto ico_size = read_at<DWORD>(ico, 6 + i * 16 + 8);
    auto ico_offset = read_at<DWORD>(ico, 6 + i * 16 + 12);
    EXPECT_EQ(image, ico.substr(ico_offset, ico_size));
  }
}

TEST_F(ExecutableResources, VersionBlockIsLanguageNeutralUnicode) {
  DWORD ignored = 0;
  DWORD size = GetFileVersionInfoSizeW(exe_.c_str(), &ignored);
  ASSERT_GT(size, 0u);
  std::vector<char> block(size);
  ASSERT_TRUE(GetFileVersionInfoW(exe_.c_str(), 0, size, block.data()));

  struct Translation {
    WORD language, code_page;
  };
  Translation* translations = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                             &length));
  ASSERT_EQ(length, sizeof(Translation));
  EXPECT_EQ(translations[0].language, 0x0000);
  EXPECT_EQ(translations[0].code_page, 1200);

  VS_FIXEDFILEINFO* fixed = nullptr;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00000001u);  // 0.1
  EXPECT_EQ(fixed->dwFileVersionLS, 0x00000000u);  // .0.0
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00000001u);

  const std::pair<const wchar_t*, const wchar_t*> strings[] = {
      {L"CompanyName", L"velvaro"},  {L"FileDescription", L"Velvaro"}, {L"ProductName", L"Velvaro"},
      {L"FileVersion", L"0.1.0"},    {L"ProductVersion", L"0.1.0"},
  };
  for (const auto& [name, expected] : strings) {
    wchar_t* value = nullptr;
    std::wstring query = std::wstring(L"\\StringFileInfo\\000004b0\\") + name;
    ASSERT_TRUE(VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &length)) << name;
    EXPECT_EQ(std::wstring(value), expected) << name;
  }
}

}  // namespace
