#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <functional>
#include <mutex>
#include <system_error>
#include <thread>
#include <utility>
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
};

StrikeList read_strike_list(const FontImage& font, std::uint64_t location_table)
{
    StrikeList list;
    try {
        const std::int32_t numSizes = read_num_sizes(font, location_table);
        for (std::int32_t k = 0; k < numSizes; ++k) {
            list.headers.push_back(read_strike_header(font, location_table, k));
        }
    } catch (Failure& failure) {
        list.failure = std::move(failure.message);
    } catch (const std::bad_alloc&) {
        list.failure = "malloc";
    }
    return list;
}

// Whether either file of the strike would be written over the file the font
// is mapped from.
bool writes_over_font(const FontImage& font, const StrikeHeader& header, const PrefixBuffer& prefix)
{
    for (const CellFileKind kind : {CellFileKind::a, CellFileKind::j}) {
        char name[256];
        build_cell_file_name(name, kind, header, prefix);
        if (names_mapped_file(font, name)) return true;
    }
    return false;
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
    CodeGlyphs& codes;  // looked up by the first worker, waited on by the others
};

// A strike being composed, in two parts, or composed and not yet written.
struct Slot {
    ComposedStrike strike;
    StrikeProgress progress[2];
};

// Usable strikes, composed by workers in the order of their
// bitmapSizeTables and written by the caller's thread in the same order,
// each as fast as its cells are made. Each strike is two tasks, its parts,
// so that two workers share the first strike, which the writer waits for.
// Strike i is composed in ring slot i modulo its size, made with its cell
// buffer before any worker starts, so that memory does not grow with the
// strikes and no worker allocates for the queue; after a failure no later
// task is started.
struct StrikeQueue {
    const Inputs& in;
    std::vector<std::int32_t> strikes;
    std::vector<Slot> ring;
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t started = 0;  // tasks a worker has taken, two per strike
    std::size_t written = 0;  // strikes the writer is done with
    bool failed = false;
    bool stopping = false;
};

// The first worker looks the codes up before it takes a task, so that the
// first strike's first part is composed as fast as its codes come.
void work(StrikeQueue& queue, bool look_up_first)
{
    if (look_up_first) look_up_codes(queue.in.codes, strike_cells);
    Strike strike{};
    std::unique_lock lock(queue.mutex);
    const std::size_t tasks = 2 * queue.strikes.size();
    for (;;) {
        queue.changed.wait(lock, [&] {
            return queue.stopping || queue.failed || queue.started == tasks ||
                   queue.started / 2 - queue.written < queue.ring.size();
        });
        if (queue.stopping || queue.failed || queue.started == tasks) return;
        const std::size_t task = queue.started++;
        const std::size_t i = task / 2;
        const int part = static_cast<int>(task % 2);
        Slot& slot = queue.ring[i % queue.ring.size()];
        if (part == 0) {
            // Both parts are reset before the second can be taken, and the
            // writer waits on neither before the first is.
            for (StrikeProgress& progress : slot.progress) {
                std::lock_guard reset(progress.mutex);
                progress.published = -1;
                progress.done = false;
            }
            queue.changed.notify_all();  // the writer may wait for this slot
        }
        lock.unlock();
        const Inputs& in = queue.in;
        // The part is the writer's once composed: not touched again.
        const bool whole = compose_strike(in.font, in.location_table, in.bitmap_data, in.codes, queue.strikes[i],
                                          strike, slot.strike, part, &slot.progress[part]);
        lock.lock();
        if (!whole) queue.failed = true;
    }
}

// The next strike in order, once a worker has taken its first part.
Slot& next_slot(StrikeQueue& queue)
{
    std::unique_lock lock(queue.mutex);
    queue.changed.wait(lock, [&] { return queue.started > 2 * queue.written; });
    return queue.ring[queue.written % queue.ring.size()];
}

void release_slot(StrikeQueue& queue)
{
    {
        std::lock_guard lock(queue.mutex);
        ++queue.written;
    }
    queue.changed.notify_all();
}

// Joins the workers however the writing ends, a failure included.
struct Workers {
    StrikeQueue& queue;
    std::vector<std::thread> threads;

    explicit Workers(StrikeQueue& q) : queue(q) {}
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

// Up to count workers, fewer where the system will not give them: with none
// the strikes are composed on this thread, and the run is the same.
void start_workers(Workers& workers, unsigned count, CodeGlyphs& codes, StrikeProgress& code_progress)
{
    try {
        workers.queue.ring = std::vector<Slot>(count + 1);
        for (Slot& slot : workers.queue.ring) {
            slot.strike.parts = 2;
            slot.strike.cells.reset(new Cell[strike_cells]);
        }
        workers.threads.reserve(count);
    } catch (const std::bad_alloc&) {
        return;
    }
    // Set before any worker starts, which orders it before their reads.
    codes.progress = &code_progress;
    for (unsigned i = 0; i < count; ++i) {
        try {
            workers.threads.emplace_back(work, std::ref(workers.queue), i == 0);
        } catch (const std::system_error&) {
            break;
        }
    }
    if (workers.threads.empty()) codes.progress = nullptr;
}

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

void convert_strikes(FontImage& font, std::uint64_t location_table, std::uint64_t bitmap_data,
                     const SegmentTable& segments, const PrefixBuffer& prefix, unsigned workers)
{
    const StrikeList list = read_strike_list(font, location_table);
    std::vector<std::int32_t> usable;
    for (std::size_t k = 0; k < list.headers.size(); ++k)
        if (list.headers[k].cell_height <= cell_rows) usable.push_back(static_cast<std::int32_t>(k));
    // The font is read as it was when the run began, even by the strikes
    // after one whose file is the font's own.
    if (font.mapped_file) {
        for (const std::int32_t k : usable) {
            if (writes_over_font(font, list.headers[static_cast<std::size_t>(k)], prefix)) {
                font = copied_font_image(font);
                break;
            }
        }
    }

    // Workers compose while this thread writes. Composing a strike takes
    // less than writing it, so two stay ahead of the writer; each one more
    // costs its start and its memory. The first looks the codes up for both,
    // and this thread writes from the first cell on.
    StrikeProgress code_progress;
    CodeGlyphs codes;
    codes.font = &font;
    codes.segments = &segments;
    const Inputs in{font, location_table, bitmap_data, codes};
    StrikeQueue queue{in, usable, {}, {}, {}};
    Workers running(queue);
    if (usable.size() >= 2 && workers >= 2)
        start_workers(running, std::min<unsigned>({workers, static_cast<unsigned>(usable.size()), 2}), codes,
                      code_progress);
    const bool threaded = !running.threads.empty();

    Strike strike{};
    ComposedStrike composed{};
    for (std::size_t k = 0; k < list.headers.size(); ++k) {
        if (list.headers[k].cell_height > cell_rows) {
            say_passed_over(list.headers[k]);
        } else if (threaded) {
            Slot& slot = next_slot(queue);
            write_composed_strike(slot.strike, prefix, slot.progress);
            release_slot(queue);
        } else {
            compose_strike(font, location_table, bitmap_data, codes, static_cast<std::int32_t>(k), strike, composed,
                           0, nullptr);
            write_composed_strike(composed, prefix, nullptr);
        }
    }
    if (list.failure) fail("%s", list.failure->c_str());
}
