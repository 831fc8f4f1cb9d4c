#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sched.h>
#endif

#include "strike/cell_file.h"

namespace {

// The strikes of the location table up to the first whose bitmapSizeTable
// cannot be read, and that failure.
struct StrikeList {
    std::vector<StrikeHeader> headers;
    std::optional<std::string> failure;
    int usable = 0;
};

StrikeList read_strike_list(const FontImage& font, std::uint64_t location_table)
{
    StrikeList list;
    try {
        const std::int32_t numSizes = read_num_sizes(font, location_table);
        for (std::int32_t k = 0; k < numSizes; ++k) {
            list.headers.push_back(read_strike_header(font, location_table, k));
            if (list.headers.back().cell_height <= cell_rows) ++list.usable;
        }
    } catch (const Failure& failure) {
        list.failure = failure.message;
    } catch (const std::bad_alloc&) {
        list.failure = "malloc";
    }
    return list;
}

void say_passed_over(const StrikeHeader& header)
{
    // Said, so that a font whose strikes are all too tall does not end in
    // silence.
    std::printf("  Strike %02dx%d: cell height %d is above %d, passed over\n", header.widthMax, header.cell_height,
                header.cell_height, cell_rows);
}

struct Inputs {
    const FontImage& font;
    std::uint64_t location_table;
    std::uint64_t bitmap_data;
    CodeGlyphs& codes;  // only waited on by the workers: this thread looks the codes up
};

// A strike being composed, or composed and not yet written.
struct Slot {
    ComposedStrike strike;
    StrikeProgress progress;
};

// Usable strikes, composed by workers in the order of their
// bitmapSizeTables and written by the caller's thread in the same order,
// each as fast as its cells are made. A bounded number are in flight, so
// memory does not grow with the strikes; after a failure no later strike is
// started.
struct StrikeQueue {
    const Inputs& in;
    std::vector<std::int32_t> strikes;
    std::size_t limit;
    std::mutex mutex;
    std::condition_variable changed;
    std::deque<Slot> slots;  // started and not yet written, in order; only the front is ever removed
    std::vector<ComposedStrike> spare;  // cell buffers of written strikes
    std::size_t started = 0;
    bool failed = false;
    bool stopping = false;
};

void work(StrikeQueue& queue)
{
    Strike strike{};
    std::unique_lock lock(queue.mutex);
    for (;;) {
        queue.changed.wait(lock, [&] {
            return queue.stopping || queue.failed || queue.started == queue.strikes.size() ||
                   queue.slots.size() < queue.limit;
        });
        if (queue.stopping || queue.failed || queue.started == queue.strikes.size()) return;
        const std::int32_t k = queue.strikes[queue.started++];
        Slot& slot = queue.slots.emplace_back();
        if (!queue.spare.empty()) {
            slot.strike = std::move(queue.spare.back());
            queue.spare.pop_back();
        }
        queue.changed.notify_all();  // the writer may wait for this slot
        lock.unlock();
        const Inputs& in = queue.in;
        // The slot is the writer's once composed: not touched again.
        const bool whole =
            compose_strike(in.font, in.location_table, in.bitmap_data, in.codes, k, strike, slot.strike, &slot.progress);
        lock.lock();
        if (!whole) queue.failed = true;
    }
}

// The next strike in order, once a worker has started it.
Slot& next_slot(StrikeQueue& queue)
{
    std::unique_lock lock(queue.mutex);
    queue.changed.wait(lock, [&] { return !queue.slots.empty(); });
    return queue.slots.front();
}

void release_slot(StrikeQueue& queue)
{
    {
        std::lock_guard lock(queue.mutex);
        queue.spare.push_back(std::move(queue.slots.front().strike));
        queue.slots.pop_front();
    }
    queue.changed.notify_all();
}

// Joins the workers however the writing ends, a failure included.
struct Workers {
    StrikeQueue& queue;
    std::vector<std::thread> threads;

    Workers(StrikeQueue& q, unsigned count) : queue(q)
    {
        for (unsigned i = 0; i < count; ++i) threads.emplace_back(work, std::ref(queue));
    }
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
    ~Workers()
    {
        {
            std::lock_guard lock(queue.mutex);
            queue.stopping = true;
        }
        queue.changed.notify_all();
        for (std::thread& t : threads) t.join();
    }
};

}  // namespace

unsigned available_workers()
{
#ifdef __linux__
    // The cores this process may run on, which a container or taskset may
    // keep below the machine's.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0) return static_cast<unsigned>(CPU_COUNT(&set));
#endif
    return std::thread::hardware_concurrency();
}

void convert_strikes(const FontImage& font, std::uint64_t location_table, std::uint64_t bitmap_data,
                     const SegmentTable& segments, const PrefixBuffer& prefix, unsigned workers)
{
    const StrikeList list = read_strike_list(font, location_table);
    std::vector<std::int32_t> usable;
    for (std::size_t k = 0; k < list.headers.size(); ++k)
        if (list.headers[k].cell_height <= cell_rows) usable.push_back(static_cast<std::int32_t>(k));

    // Workers compose while this thread writes. Composing a strike takes
    // less than writing it, so two stay ahead of the writer; each one more
    // costs its start and its memory. They are started first, and take the
    // codes as this thread looks them up.
    StrikeProgress code_progress;
    CodeGlyphs codes;
    codes.font = &font;
    codes.segments = &segments;
    const Inputs in{font, location_table, bitmap_data, codes};
    workers = usable.size() < 2 || workers < 2 ? 0 : std::min<unsigned>({workers, static_cast<unsigned>(usable.size()), 2});
    StrikeQueue queue{in, workers > 0 ? usable : std::vector<std::int32_t>{}, workers + 1, {}, {}, {}, {}};
    if (workers > 0) codes.progress = &code_progress;
    const Workers running(queue, workers);
    if (workers > 0) look_up_codes(codes, strike_cells);

    Strike strike{};
    ComposedStrike composed{};
    for (std::size_t k = 0; k < list.headers.size(); ++k) {
        if (list.headers[k].cell_height > cell_rows) {
            say_passed_over(list.headers[k]);
        } else if (workers > 0) {
            Slot& slot = next_slot(queue);
            write_composed_strike(slot.strike, prefix, &slot.progress);
            release_slot(queue);
        } else {
            compose_strike(font, location_table, bitmap_data, codes, static_cast<std::int32_t>(k), strike, composed,
                           nullptr);
            write_composed_strike(composed, prefix, nullptr);
        }
    }
    if (list.failure) fail("%s", list.failure->c_str());
}
