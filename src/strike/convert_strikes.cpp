#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <deque>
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
    const CodeGlyphs& codes;
};

// Usable strikes, composed by workers in order of their bitmapSizeTables and
// written by the caller's thread in the same order. A bounded number are in
// flight, so memory does not grow with the strikes; after a failure no later
// strike is started.
class StrikeQueue {
public:
    StrikeQueue(const Inputs& in, std::vector<std::int32_t> strikes, unsigned workers)
        : in_(in), strikes_(std::move(strikes)), limit_(workers + 1)
    {
        for (unsigned i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
    }
    StrikeQueue(const StrikeQueue&) = delete;
    StrikeQueue& operator=(const StrikeQueue&) = delete;

    ~StrikeQueue()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        changed_.notify_all();
        for (std::thread& t : threads_) t.join();
    }

    // The next strike in order, once composed; handed back with release.
    const ComposedStrike& next()
    {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return !slots_.empty() && slots_.front().done; });
        return slots_.front().strike;
    }

    void release()
    {
        {
            std::lock_guard lock(mutex_);
            spare_.push_back(std::move(slots_.front().strike));
            slots_.pop_front();
        }
        changed_.notify_all();
    }

private:
    struct Slot {
        ComposedStrike strike;
        bool done = false;
    };

    void work()
    {
        Strike strike{};
        std::unique_lock lock(mutex_);
        for (;;) {
            changed_.wait(lock, [&] {
                return stopping_ || failed_ || started_ == strikes_.size() || slots_.size() < limit_;
            });
            if (stopping_ || failed_ || started_ == strikes_.size()) return;
            const std::int32_t k = strikes_[started_++];
            // Slots are never erased while a worker holds one: the writer
            // pops only the front, and only once it is done.
            slots_.emplace_back();
            Slot& slot = slots_.back();
            if (!spare_.empty()) {
                slot.strike = std::move(spare_.back());
                spare_.pop_back();
            }
            lock.unlock();
            compose_strike(in_.font, in_.location_table, in_.bitmap_data, in_.codes, k, strike, slot.strike);
            lock.lock();
            slot.done = true;
            if (slot.strike.failure) failed_ = true;
            changed_.notify_all();
        }
    }

    const Inputs& in_;
    const std::vector<std::int32_t> strikes_;
    const std::size_t limit_;
    std::mutex mutex_;
    std::condition_variable changed_;
    std::deque<Slot> slots_;  // started, not yet written, in order
    std::vector<ComposedStrike> spare_;
    std::size_t started_ = 0;
    bool failed_ = false;
    bool stopping_ = false;
    std::vector<std::thread> threads_;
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
    const CodeGlyphs codes = list.usable > 0 ? look_up_codes(font, segments) : CodeGlyphs{};
    const Inputs in{font, location_table, bitmap_data, codes};

    // Two strikes or more, and more than one core: composing overlaps writing.
    workers = std::min<unsigned>({workers, static_cast<unsigned>(list.usable), 8});
    if (workers >= 2) {
        std::vector<std::int32_t> usable;
        for (std::size_t k = 0; k < list.headers.size(); ++k)
            if (list.headers[k].cell_height <= cell_rows) usable.push_back(static_cast<std::int32_t>(k));
        StrikeQueue queue(in, std::move(usable), workers);
        for (const StrikeHeader& header : list.headers) {
            if (header.cell_height > cell_rows) {
                say_passed_over(header);
                continue;
            }
            write_composed_strike(queue.next(), prefix);
            queue.release();
        }
    } else {
        Strike strike{};
        ComposedStrike composed{};
        for (std::size_t k = 0; k < list.headers.size(); ++k) {
            if (list.headers[k].cell_height > cell_rows) {
                say_passed_over(list.headers[k]);
                continue;
            }
            compose_strike(font, location_table, bitmap_data, codes, static_cast<std::int32_t>(k), strike, composed);
            write_composed_strike(composed, prefix);
        }
    }
    if (list.failure) fail("%s", list.failure->c_str());
}
