#include <gtest/gtest.h>

#include <cstdlib>
#include <new>

#include "PlayFixture.h"

// Counts heap allocations made on this thread while a test asks for it. Every plain form of new and
// delete goes through malloc/free here so the pairs stay matched under the address sanitizer.
namespace {
thread_local bool gCounting = false;
thread_local long gAllocations = 0;

void* Allocate(std::size_t n) {
    if (gCounting) ++gAllocations;
    if (void* p = std::malloc(n ? n : 1)) return p;
    throw std::bad_alloc();
}
}  // namespace

void* operator new(std::size_t n) {
    return Allocate(n);
}
void* operator new[](std::size_t n) {
    return Allocate(n);
}
void* operator new(std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void* operator new[](std::size_t n, const std::nothrow_t&) noexcept {
    try {
        return Allocate(n);
    } catch (...) {
        return nullptr;
    }
}
void operator delete(void* p) noexcept {
    std::free(p);
}
void operator delete[](void* p) noexcept {
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete[](void* p, std::size_t) noexcept {
    std::free(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
    std::free(p);
}

namespace playtest {
namespace {

struct DetectorAllocation : PlayScene {};

// The detector runs every frame of every level: its probe must not touch the heap, in or out of blocks,
// with events raised or not.
TEST_F(DetectorAllocation, FrameUpdatesDoNotAllocate) {
    Load();
    int raised = 0;
    detector->HurtWasTriggered.Subscribe([&] { ++raised; });
    detector->FinishWasTriggered.Subscribe([&] { ++raised; });
    Put(0, 0, 0, ChunkType::Hurt);
    Put(0, 0, 0, ChunkType::Finish);
    Put(1, 0, 0, ChunkType::Common);
    const Vector3 spots[] = {{0.5f, 0.5f, 0.5f}, {1.5f, 0.5f, 0.5f}, {40.5f, 0.5f, 0.5f}};

    gAllocations = 0;
    gCounting = true;
    for (int i = 0; i < 300; ++i) {
        player->transform().SetPosition(spots[i % 3]);
        detector->Update();
    }
    gCounting = false;
    EXPECT_EQ(gAllocations, 0);
    EXPECT_EQ(raised, 200);  // finish and hurt on each of the 100 entries
}

}  // namespace
}  // namespace playtest
