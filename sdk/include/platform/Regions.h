// Graphics regions. The platform counts live regions so that tests can prove none leaked.
#pragma once

#include <platform/PlatformApi.h>

#ifdef __cplusplus
extern "C" {
#endif

typedef struct KsRegion* HRGN;

// Null only when memory runs out. Edges are normalised so that left <= right and top <= bottom.
KS_PLATFORM_API HRGN CreateRectRgn(int32_t left, int32_t top, int32_t right, int32_t bottom);

// 1 when a live region was deleted; 0 for null, unknown or already deleted objects.
KS_PLATFORM_API int32_t DeleteObject(void* object);

KS_PLATFORM_API int32_t KsLiveRegionCount(void);

// Writes left, top, right, bottom; 0 when the region is not live.
KS_PLATFORM_API int32_t KsRegionBounds(HRGN region, int32_t out[4]);

#ifdef __cplusplus
}
#endif
