// Export marker of the platform library's entry points.
#pragma once

#include <stdint.h>
#ifndef __cplusplus
#include <uchar.h>
#endif

// Builds use hidden visibility; the platform's entry points are the exception.
#define KS_PLATFORM_API __attribute__((visibility("default")))
