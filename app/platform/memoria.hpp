// The heap that the notebooks' texts fill.
#pragma once

#include <cstddef>

namespace Memoria {

// Has the heap grow by `quanta` bytes at once and asks the system to back
// that stretch with huge pages where it can: the texts read at the start
// (tens of megabytes with hundreds of projects) then cost a page fault per
// 2 MB instead of one per 4 KB. Call once, early, before the texts are read;
// where the system or the allocator does not go along, nothing changes.
// Whether the huge pages were asked for.
bool pagineGrandi(std::size_t quanta);

}  // namespace Memoria
