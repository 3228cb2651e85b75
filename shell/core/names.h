// The fixed texts that carry the shell's name.
#pragma once

#include <string_view>

namespace kiosque::names {

inline constexpr std::string_view kLocalScheme = "kiosque";
inline constexpr std::string_view kLocalBase = "kiosque://localhost";
inline constexpr std::string_view kLocalWebOrigin = "http://kiosque.localhost";
inline constexpr std::string_view kInvokeKeyHeader = "Kiosque-Invoke-Key";
inline constexpr std::string_view kChannelIdHeader = "Kiosque-Channel-Id";
inline constexpr std::string_view kChannelPlugin = "kiosque-channel";
inline constexpr std::string_view kFetchChannelDataCommand = "plugin:kiosque-channel|fetch";
// The script message handler through which pages reach the shell.
inline constexpr std::string_view kMessageHandler = "kiosque";
// What pages are told the system is.
inline constexpr std::string_view kOsName = "linux";
inline constexpr std::string_view kPathSeparator = "/";
inline constexpr std::string_view kPathDelimiter = ":";

}  // namespace kiosque::names
