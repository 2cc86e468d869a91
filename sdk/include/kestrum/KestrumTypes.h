// Basic types and ID kinds shared by the host and every plug-in.
#pragma once

#include <cstddef>
#include <cstdint>

#define KESTRUM_API __attribute__((visibility("default")))

using int8 = std::int8_t;
using int16 = std::int16_t;
using int32 = std::int32_t;
using int64 = std::int64_t;
using uint8 = std::uint8_t;
using uint16 = std::uint16_t;
using uint32 = std::uint32_t;
using uint64 = std::uint64_t;

// A 16-bit boolean, as the host's interfaces pass it.
using bool16 = std::int16_t;
constexpr bool16 kTrue = 1;
constexpr bool16 kFalse = 0;

// 0 is success; everything else is a failure the host can report.
using ErrorCode = std::int32_t;
constexpr ErrorCode kSuccess = 0;
constexpr ErrorCode kFailure = 1;
constexpr ErrorCode kOutOfMemoryError = 2;
constexpr ErrorCode kInvalidParameterError = 3;
constexpr ErrorCode kNameInUseError = 4;
constexpr ErrorCode kNotAllowedError = 5;
constexpr ErrorCode kFileNotFoundError = 6;
constexpr ErrorCode kFileReadError = 7;
constexpr ErrorCode kFileFormatError = 8;
constexpr ErrorCode kFileVersionError = 9;
constexpr ErrorCode kFileWriteError = 10;
constexpr ErrorCode kCancelledError = 11;

// One number may be an ID of several kinds; the kinds only say how it is used.
using ClassID = std::uint32_t;  // boss classes and change IDs
using QdIID = std::uint32_t;    // interfaces and notification protocols
using ImplementationID = std::uint32_t;
using WidgetID = std::uint32_t;
using ActionID = std::uint32_t;
using PluginID = std::uint32_t;

constexpr WidgetID kInvalidWidgetID = 0;

// Names an object in a database; 0 names nothing.
using UID = std::uint32_t;
constexpr UID kInvalidUID = 0;
