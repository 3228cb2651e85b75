// The resources that the program file carries, read back as Windows reads them.
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The sublanguage sits above the ten bits of the primary language: 1 << 10 | 9 is 0x0409.
constexpr WORD kEnglishUnitedStates = MAKELANGID(LANG_ENGLISH, SUBLANG_ENGLISH_US);
constexpr WORD kNeutral = MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL);

// The null module means the running program's own file. The span points into the loaded module, so
// it needs no freeing; a resource that is not found or not loaded gives an empty span.
std::span<const BYTE> resource_bytes(LPCWSTR type, LPCWSTR name, WORD language) {
  HRSRC found = FindResourceExW(nullptr, type, name, language);
  if (found == nullptr) return {};
  HGLOBAL loaded = LoadResource(nullptr, found);
  if (loaded == nullptr) return {};
  return {static_cast<const BYTE*>(LockResource(loaded)), SizeofResource(nullptr, found)};
}

std::string utf8(std::wstring_view text) {
  // Three bytes for each UTF-16 unit always suffice: a lone unit needs at most three, and a
  // surrogate pair needs four of its six. The resize then cuts the string to the bytes written,
  // and to nothing for empty text.
  std::string bytes(text.size() * 3, '\0');
  bytes.resize(WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), bytes.data(),
                                   static_cast<int>(bytes.size()), nullptr, nullptr));
  return bytes;
}

std::vector<BYTE> own_version_block() {
  std::wstring path(MAX_PATH, L'\0');
  // The returned length leaves out the terminator, so the string ends where the path does.
  path.resize(GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size())));
  DWORD ignored = 0;
  // A failed size query gives 0 and so an empty block, which skips the second call. Callers print
  // GetLastError for either failure.
  std::vector<BYTE> block(GetFileVersionInfoSizeW(path.c_str(), &ignored));
  if (block.empty() || !GetFileVersionInfoW(path.c_str(), 0, static_cast<DWORD>(block.size()), block.data())) {
    return {};
  }
  return block;
}

TEST(VersionBlock, FixedVersionIs0_5_0_0) {
  std::vector<BYTE> block = own_version_block();
  ASSERT_FALSE(block.empty()) << GetLastError();
  VS_FIXEDFILEINFO* fixed = nullptr;
  UINT length = 0;
  // The root query returns a pointer into the block, so the block must outlive it.
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\", reinterpret_cast<void**>(&fixed), &length));
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  // MAKELONG takes the low word first: major 0 is the high word and minor 5 the low one, which
  // makes 0x00000005.
  EXPECT_EQ(fixed->dwFileVersionMS, MAKELONG(5, 0));
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);
  EXPECT_EQ(fixed->dwProductVersionMS, MAKELONG(5, 0));
  EXPECT_EQ(fixed->dwProductVersionLS, 0u);
  EXPECT_EQ(fixed->dwFileFlags, 0u);
  EXPECT_EQ(fixed->dwFileType, static_cast<DWORD>(VFT_APP));
}

TEST(VersionBlock, LanguageNeutralStrings) {
  EXPECT_FALSE(resource_bytes(RT_VERSION, MAKEINTRESOURCEW(VS_VERSION_INFO), kNeutral).empty());

  std::vector<BYTE> block = own_version_block();
  ASSERT_FALSE(block.empty()) << GetLastError();
  struct Translation {
    WORD language;
    WORD codePage;
  };
  Translation* translations = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(block.data(), L"\\VarFileInfo\\Translation", reinterpret_cast<void**>(&translations),
                             &length));
  // A length of one pair means that the block names a single translation.
  ASSERT_EQ(length, sizeof(Translation));
  EXPECT_EQ(translations[0].language, 0);
  // Code page 1200 is 0x04b0; after language 0000 it forms the 000004b0 in the string queries
  // below.
  EXPECT_EQ(translations[0].codePage, 1200);

  struct Entry {
    std::string_view key;
    std::string_view value;
  };
  const Entry entries[] = {
      {"ProductName", "ORVELANE"},  {"FileDescription", "ORVELANE"}, {"CompanyName", "MARVOK Consulting"},
      {"ProductVersion", "0.5.0"},  {"FileVersion", "0.5.0"},
  };
  for (const Entry& entry : entries) {
    // Widening the key char by char is right only for ASCII keys, as these are.
    std::wstring query = L"\\StringFileInfo\\000004b0\\" + std::wstring(entry.key.begin(), entry.key.end());
    wchar_t* value = nullptr;
    UINT characters = 0;
    ASSERT_TRUE(VerQueryValueW(block.data(), query.c_str(), reinterpret_cast<void**>(&value), &characters))
        << entry.key;
    EXPECT_EQ(utf8(value), entry.value) << entry.key;
  }
}

TEST(Manifest, AsksForCommonControls6AndTheSystemAppliesIt) {
  std::span<const BYTE> bytes =
      resource_bytes(RT_MANIFEST, CREATEPROCESS_MANIFEST_RESOURCE_ID, kNeutral);
  ASSERT_FALSE(bytes.empty());
  // The resource bytes carry no promised terminator, so the view takes its length from the span.
  std::string_view manifest(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  EXPECT_NE(manifest.find("name=\"Microsoft.Windows.Common-Controls\""), std::string_view::npos);
  EXPECT_NE(manifest.find("version=\"6.0.0.0\""), std::string_view::npos);

  // The process's activation context, made from that manifest, sends
  // comctl32.dll to the side-by-side 6.0 assembly.
  ACTCTX_SECTION_KEYED_DATA data{};
  // The size must be set before the call, which uses it to tell the structure's version.
  data.cbSize = sizeof data;
  EXPECT_TRUE(FindActCtxSectionStringW(0, nullptr, ACTIVATION_CONTEXT_SECTION_DLL_REDIRECTION, L"comctl32.dll",
                                       &data))
      << GetLastError();
}

// The group directory, as it lies in the resource: 2-byte packed entries.
#pragma pack(push, 2)
struct GroupHeader {
  WORD reserved;
  WORD type;
  WORD count;
};
// Packed, an entry takes 14 bytes; default alignment would pad it to 16 and shift each entry after
// the first.
struct GroupEntry {
  BYTE width;
  BYTE height;
  BYTE colourCount;
  BYTE reserved;
  WORD planes;
  WORD bitCount;
  DWORD bytesInResource;
  WORD id;
};
#pragma pack(pop)

// PNG stores its numbers high byte first: 00 00 01 00 reads as 256. Widening before the shift
// keeps a high top byte out of a signed int's sign bit.
std::uint32_t big_endian(const BYTE* at) {
  return (std::uint32_t{at[0]} << 24) | (std::uint32_t{at[1]} << 16) | (std::uint32_t{at[2]} << 8) | at[3];
}

TEST(IconGroup, SixPngImagesNumberedOneToSixBySize) {
  std::span<const BYTE> group = resource_bytes(RT_GROUP_ICON, MAKEINTRESOURCEW(32512), kEnglishUnitedStates);
  ASSERT_GE(group.size(), sizeof(GroupHeader));
  GroupHeader header;
  std::memcpy(&header, group.data(), sizeof header);
  EXPECT_EQ(header.type, 1);
  // These assertions stop the test before the loop could read past the directory: 6 + 6 * 14 is 90
  // bytes.
  ASSERT_EQ(header.count, 6);
  ASSERT_EQ(group.size(), sizeof(GroupHeader) + 6 * sizeof(GroupEntry));

  const std::uint32_t sides[] = {16, 24, 32, 48, 64, 256};
  for (WORD index = 0; index < 6; ++index) {
    GroupEntry entry;
    // Copying avoids relying on the alignment of the resource bytes.
    std::memcpy(&entry, group.data() + sizeof(GroupHeader) + index * sizeof(GroupEntry), sizeof entry);
    const std::uint32_t side = sides[index];
    SCOPED_TRACE(side);
    EXPECT_EQ(entry.width, side % 256);  // the directory writes 256 as 0
    EXPECT_EQ(entry.height, side % 256);
    EXPECT_EQ(entry.planes, 1);
    EXPECT_EQ(entry.bitCount, 32);
    EXPECT_EQ(entry.id, index + 1);

    std::span<const BYTE> image = resource_bytes(RT_ICON, MAKEINTRESOURCEW(entry.id), kEnglishUnitedStates);
    ASSERT_EQ(image.size(), entry.bytesInResource);
    // The checks below reach byte 25: an 8-byte signature, the chunk's length and type up to 16,
    // width, height, then depth and colour type.
    ASSERT_GE(image.size(), 26u);
    EXPECT_EQ(std::memcmp(image.data(), "\x89PNG\r\n\x1a\n", 8), 0);
    EXPECT_EQ(big_endian(image.data() + 16), side);
    EXPECT_EQ(big_endian(image.data() + 20), side);
    EXPECT_EQ(image[24], 8);  // bits a channel
    EXPECT_EQ(image[25], 6);  // RGBA
  }
}

}  // namespace
