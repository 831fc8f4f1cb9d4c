#include "pipeline/compose_ahead.h"

#include <algorithm>
#include <condition_variable>
#include <cstdio>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <system_error>
#include <thread>
#include <vector>

#ifdef __linux__
#include <sched.h>
#include <sys/sysinfo.h>
#include <unistd.h>
#endif

#include "fail.h"
#include "pipeline/strike_name.h"

namespace {

// A strike is composed and handed to the writer in pieces: its A file, then
// its J file a write block at a time, so that the writer starts on a strike
// as soon as its first piece is made and several threads share one strike.
constexpr int piece_cells = static_cast<int>(write_block / cell_size);
constexpr int strike_pieces = 1 + (j_file_cells + piece_cells - 1) / piece_cells;
static_assert(write_block % cell_size == 0);

int piece_first(int p) { return p == 0 ? 0 : a_file_cells + (p - 1) * piece_cells; }
int piece_end(int p) { return p == 0 ? a_file_cells : std::min(strike_cells, a_file_cells + p * piece_cells); }

// The pieces of all strikes taken on, counted in the order they are written.
std::size_t piece_number(std::size_t strike, int p) { return strike * strike_pieces + static_cast<std::size_t>(p); }

// A piece as its composer hands it over: its cells from the piece's first up
// to complete stand in its slot of the ring, and failure says why composing
// stopped before the piece's end.
struct Piece {
    int complete;  // -1 when the strike could not be loaded
    std::exception_ptr failure;
};

// The composers a thread keeps, for the last strikes it composed pieces of:
// with pieces of two strikes in turn, neither is loaded again each time.
struct ThreadComposer {
    static constexpr std::size_t none = static_cast<std::size_t>(-1);
    struct Held {
        std::size_t strike = none;
        CellComposer composer;
    };
    Held held[2];
};

CellComposer& composer_for(ThreadComposer& mine, const StrikeSource& source, std::size_t s)
{
    for (ThreadComposer::Held& h : mine.held)
        if (h.strike == s) return h.composer;
    // Strikes are taken in order, so the lower one is the older.
    ThreadComposer::Held& h = mine.held[0].strike == ThreadComposer::none ? mine.held[0]
                              : mine.held[1].strike == ThreadComposer::none ? mine.held[1]
                              : mine.held[0].strike < mine.held[1].strike   ? mine.held[0]
                                                                            : mine.held[1];
    h = {};
    h.composer = source.start();
    h.strike = s;
    return h.composer;
}

Piece compose_piece(const StrikeSource& source, std::size_t s, int p, Cell* cells, ThreadComposer& mine)
{
    Piece piece{-1, nullptr};
    piece.failure = capture_failure([&] {
        const MarkingNoGlyph marking;
        CellComposer& composer = composer_for(mine, source, s);
        piece.complete = piece_first(p);
        composer(std::span<Cell>(cells, static_cast<std::size_t>(piece_end(p) - piece_first(p))), piece_first(p),
                 piece.complete);
    });
    // A later piece of a strike that cannot be loaded adds no cells: the
    // first piece fails the same way.
    if (piece.complete < 0 && p > 0) piece.complete = piece_first(p);
    return piece;
}

// The buffer the pieces are composed into, a piece a slot: memory stays the
// same however many strikes there are, and is a slot for each thread, not a
// strike, so that a run touches little more than the pieces in flight. Piece
// n stands in slot n % slots, which a task of piece n may fill only once the
// writer is done with piece n - slots, the slot's last tenant. This is the
// one place the rule is said: tasks are picked only where may_fill allows,
// and both sides find the cells through slot.
struct Ring {
    std::unique_ptr<Cell[]> cells;  // not cleared: a page is touched first when a piece is made there
    std::size_t slots = 0;
};

bool may_fill(const Ring& ring, std::size_t piece, std::size_t written)
{
    return piece < written + ring.slots;
}

Cell* slot(const Ring& ring, std::size_t piece)
{
    return ring.cells.get() + (piece % ring.slots) * static_cast<std::size_t>(piece_cells);
}

// The strike as its turn sees it: a tall one measured here, its damage kept
// for that turn.
StrikeSource measured_here(const StrikeSource& source)
{
    if (!source.measure) return source;
    StrikeSource measured;
    if (const std::exception_ptr failure = capture_failure([&] { measured = source.measure(); })) {
        measured = source;
        measured.measure = nullptr;
        measured.failure = failure;
    }
    return measured;
}

// The strikes the pipeline takes on: those that get files, and tall ones to
// measure, which may get files once measured.
bool is_taken_on(const StrikeSource& source)
{
    return source.measure || gets_files(source);
}

// One task: preparing the cells of piece `piece` for every strike (strike is
// none), measuring strike s (piece -1), or composing piece `piece` of it.
struct Task {
    static constexpr std::size_t none = static_cast<std::size_t>(-1);
    std::size_t strike;
    int piece;
};

bool is_preparing(const Task& task) { return task.strike == Task::none; }
bool is_measuring(const Task& task) { return task.strike != Task::none && task.piece < 0; }

// The tasks, in the order the writer needs their results: the font's
// preparing of each piece's cells where it has any, then the strikes' tasks:
// a tall strike's measuring, then its pieces, in its place among the others.
// The writer and the workers alike pick the first task that can be done now
// (composing waits for its cells' preparing, the strike's measuring and its
// slot; measuring waits for all preparing); where none can, they measure a
// strike further on, which needs no slot. So measuring holds up no strike
// before it, and is done early where threads would wait. Each task is done
// once, by the thread that picked it, and its result is handed over under the
// mutex: a piece's cells are not touched again after.
struct Ahead {
    std::function<void(int first, int end)> prepare;  // the font's, or empty
    std::vector<char> prepared;                // per piece of a strike, where prepare is set
    int pieces_prepared = 0;
    std::vector<const StrikeSource*> strikes;  // taken on, in the font's order
    std::vector<Task> tasks;
    std::vector<std::size_t> first_task;       // per strike, and the end
    std::vector<std::size_t> measurings;       // the tasks that measure, in order
    std::vector<char> taken;                   // per task
    std::vector<std::optional<Piece>> pieces;  // per task, once composed
    std::vector<StrikeSource> measured;        // per strike to measure, once is_measured
    std::vector<char> is_measured;
    Ring ring;
    std::mutex mutex;
    // Each side is woken for what it may do: the workers when a task may
    // have become doable, the writer besides when a result it waits for is
    // in. Waking every thread at every piece costs more than composing with
    // many.
    std::condition_variable work_ready;
    std::condition_variable writer_wakes;
    std::size_t first_untaken = 0;
    std::size_t next_measuring = 0;           // into measurings
    std::size_t written = 0;                  // pieces the writer is done with
    std::size_t failed_at = static_cast<std::size_t>(-1);  // the first task that failed: none after it is needed
    bool stopping = false;
};

void lay_out_tasks(Ahead& ahead)
{
    if (ahead.prepare) {
        for (int p = 0; p < strike_pieces; ++p) ahead.tasks.push_back({Task::none, p});
        ahead.prepared.assign(strike_pieces, 0);
    }
    for (std::size_t s = 0; s < ahead.strikes.size(); ++s) {
        ahead.first_task.push_back(ahead.tasks.size());
        if (ahead.strikes[s]->measure) {
            ahead.measurings.push_back(ahead.tasks.size());
            ahead.tasks.push_back({s, -1});
        }
        for (int p = 0; p < strike_pieces; ++p) ahead.tasks.push_back({s, p});
    }
    ahead.first_task.push_back(ahead.tasks.size());
    ahead.taken.assign(ahead.tasks.size(), 0);
    ahead.pieces.resize(ahead.tasks.size());
    ahead.measured.resize(ahead.strikes.size());
    ahead.is_measured.assign(ahead.strikes.size(), 0);
}

// The strike a task works on, as far as it is known: measured where it needed it.
const StrikeSource& source_of(const Ahead& ahead, std::size_t s)
{
    return ahead.strikes[s]->measure ? ahead.measured[s] : *ahead.strikes[s];
}

std::size_t piece_task(const Ahead& ahead, std::size_t s, int p)
{
    return ahead.first_task[s + 1] - strike_pieces + static_cast<std::size_t>(p);
}

bool all_prepared(const Ahead& ahead)
{
    return !ahead.prepare || ahead.pieces_prepared == strike_pieces;
}

// Whether a task not yet taken can be done now, as far as the tasks before
// it allow.
bool can_do(const Ahead& ahead, const Task& task)
{
    if (is_preparing(task)) return true;
    if (is_measuring(task)) return all_prepared(ahead);
    if (ahead.prepare && !ahead.prepared[static_cast<std::size_t>(task.piece)]) return false;
    return !ahead.strikes[task.strike]->measure || ahead.is_measured[task.strike];
}

// The task to do next, taken, under the mutex; none when every task that
// can be done now is taken.
std::optional<std::size_t> pick_task(Ahead& ahead)
{
    const std::size_t end = std::min(ahead.tasks.size(), ahead.failed_at);
    while (ahead.first_untaken < end && ahead.taken[ahead.first_untaken]) ++ahead.first_untaken;
    std::optional<std::size_t> picked;
    for (std::size_t t = ahead.first_untaken; t < end && !picked; ++t) {
        const Task& task = ahead.tasks[t];
        // This piece and every later one wait for a slot.
        if (!is_preparing(task) && task.piece >= 0 &&
            !may_fill(ahead.ring, piece_number(task.strike, task.piece), ahead.written))
            break;
        if (ahead.taken[t]) continue;
        if (can_do(ahead, task)) picked = t;
    }
    if (!picked && all_prepared(ahead)) {
        auto& next = ahead.next_measuring;
        while (next < ahead.measurings.size() && ahead.taken[ahead.measurings[next]]) ++next;
        if (next < ahead.measurings.size() && ahead.measurings[next] < end) picked = ahead.measurings[next];
    }
    if (picked) ahead.taken[*picked] = 1;
    return picked;
}

void wake_all(Ahead& ahead)
{
    ahead.work_ready.notify_all();
    ahead.writer_wakes.notify_all();
}

bool all_taken(Ahead& ahead)
{
    const std::size_t end = std::min(ahead.tasks.size(), ahead.failed_at);
    while (ahead.first_untaken < end && ahead.taken[ahead.first_untaken]) ++ahead.first_untaken;
    return ahead.first_untaken >= end;
}

// Does a picked task, and hands its result over.
void do_task(Ahead& ahead, std::size_t t, ThreadComposer& mine)
{
    const Task task = ahead.tasks[t];
    const std::size_t s = task.strike;
    if (is_preparing(task)) {
        // Cells it leaves undone are done by their composers.
        (void)capture_failure([&] { ahead.prepare(piece_first(task.piece), piece_end(task.piece)); });
        {
            std::lock_guard lock(ahead.mutex);
            ahead.prepared[static_cast<std::size_t>(task.piece)] = 1;
            ++ahead.pieces_prepared;
        }
        wake_all(ahead);
        return;
    }
    if (task.piece < 0) {
        StrikeSource measured = measured_here(*ahead.strikes[s]);
        {
            std::lock_guard lock(ahead.mutex);
            if (measured.failure) ahead.failed_at = std::min(ahead.failed_at, t);
            // A strike passed over has no pieces to make.
            if (!gets_files(measured))
                for (int p = 0; p < strike_pieces; ++p) ahead.taken[piece_task(ahead, s, p)] = 1;
            ahead.measured[s] = std::move(measured);
            ahead.is_measured[s] = 1;
        }
        wake_all(ahead);
        return;
    }
    Piece piece = compose_piece(source_of(ahead, s), s, task.piece, slot(ahead.ring, piece_number(s, task.piece)), mine);
    // A piece makes no other task doable; a failure makes those after it
    // unneeded, and workers with nothing left end.
    bool workers_to_wake = false;
    {
        std::lock_guard lock(ahead.mutex);
        if (piece.failure) ahead.failed_at = std::min(ahead.failed_at, t);
        ahead.pieces[t] = std::move(piece);
        workers_to_wake = ahead.pieces[t]->failure || all_taken(ahead);
    }
    if (workers_to_wake) ahead.work_ready.notify_all();
    ahead.writer_wakes.notify_one();
}

void work(Ahead& ahead);

// Joins the workers however the writing ends, a failure included.
struct Workers {
    Ahead& ahead;
    std::vector<std::thread> threads;  // sized before the first starts

    explicit Workers(Ahead& a) : ahead(a) {}
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
    ~Workers()
    {
        {
            std::lock_guard lock(ahead.mutex);
            ahead.stopping = true;
        }
        ahead.work_ready.notify_all();
        // The first is joined first: once it is done, so are the starts it made.
        for (std::thread& t : threads)
            if (t.joinable()) t.join();
    }
};

// Worker i, where the system will start it.
bool start_worker(Workers& workers, std::size_t i, std::function<void()> run)
{
    try {
        workers.threads[i] = std::thread(std::move(run));
        return true;
    } catch (const std::system_error&) {
    } catch (const std::bad_alloc&) {
    }
    return false;
}

// The writer starts two workers, as few as it can wait for, and the first of
// them starts the rest before it works: a start costs the thread that makes
// it, and on a busy machine a thread may wait long for its first run. Where
// the system will not start one, those before it and the writer do the tasks.
void start_workers_from_two(Workers& workers)
{
    const std::size_t count = workers.threads.size();
    if (!start_worker(workers, 0, [&workers, count] {
            for (std::size_t i = 2; i < count; ++i)
                if (!start_worker(workers, i, [&workers] { work(workers.ahead); })) break;
            work(workers.ahead);
        }))
        return;
    if (count > 1) start_worker(workers, 1, [&workers] { work(workers.ahead); });
}

void work(Ahead& ahead)
{
    ThreadComposer mine;
    for (;;) {
        std::optional<std::size_t> t;
        {
            std::unique_lock lock(ahead.mutex);
            ahead.work_ready.wait(lock, [&] { return ahead.stopping || all_taken(ahead) || (t = pick_task(ahead)); });
            if (!t) return;
        }
        do_task(ahead, *t, mine);
    }
}

// Up to count workers, fewer where the system will not give them: with none
// the writer does every task itself, in order, and the run is the same.
void start_workers(Workers& workers, unsigned count)
{
    try {
        workers.threads.resize(count);
    } catch (const std::bad_alloc&) {
        return;
    }
    start_workers_from_two(workers);
}

// The writer: while what it needs next is not there yet, it does tasks
// itself, as a worker would.
struct Writer {
    Ahead& ahead;
    ThreadComposer mine;
};

template <typename Done>
void wait_doing_tasks(Writer& w, Done done)
{
    Ahead& ahead = w.ahead;
    std::unique_lock lock(ahead.mutex);
    for (;;) {
        if (done()) return;
        if (const auto t = pick_task(ahead)) {
            lock.unlock();
            do_task(ahead, *t, w.mine);
            lock.lock();
            continue;
        }
        ahead.writer_wakes.wait(lock);
    }
}

Piece take_piece(Writer& w, std::size_t s, int p)
{
    const std::size_t t = piece_task(w.ahead, s, p);
    wait_doing_tasks(w, [&] { return w.ahead.pieces[t].has_value(); });
    // Safe to read without the lock from here: a piece is handed over once.
    return std::move(*w.ahead.pieces[t]);
}

// The strike at its turn, measured by whichever thread picked its measuring.
StrikeSource measured_at_turn(Writer& w, const StrikeSource& source, std::size_t s)
{
    if (!source.measure) return source;
    wait_doing_tasks(w, [&] { return w.ahead.is_measured[s] != 0; });
    return w.ahead.measured[s];
}

// The writer is done with every piece before `pieces`: their slots may be
// filled again.
void written_up_to(Writer& w, std::size_t pieces)
{
    std::size_t freed = 0;
    {
        std::lock_guard lock(w.ahead.mutex);
        if (pieces > w.ahead.written) freed = pieces - w.ahead.written;
        w.ahead.written = std::max(w.ahead.written, pieces);
    }
    // A slot freed is a piece more that may be made.
    if (freed == 1)
        w.ahead.work_ready.notify_one();
    else if (freed > 1)
        w.ahead.work_ready.notify_all();
}

// Cells [first, end) of a file whose cell 0 is file_first, standing in a
// piece's slot from cell first on, ready to go out: the marks of codes
// without a glyph cleared, and noted where the file is kept in memory.
std::span<const std::uint8_t> bytes_of(Cell* piece, int first, int end, int file_first, const CellFile& file)
{
    for (int c = first; c < end; ++c) {
        Cell& cell = piece[c - first];
        if (cell.bytes[1] != no_glyph_mark) continue;
        cell.bytes[1] = 0;
        if (file.memory && !file.count_only) file.memory->no_glyph_cells.push_back(static_cast<std::uint16_t>(c - file_first));
    }
    return {reinterpret_cast<const std::uint8_t*>(piece), static_cast<std::size_t>(end - first) * cell_size};
}

// The strike being written: which one, where its pieces come from and where
// its files go.
struct StrikeWrite {
    const StrikeSource& source;
    std::size_t s;  // among the strikes taken on
    Writer& writer;
    const WriteTarget& target;
};

// One file: its "Writing" line, then pieces [p_first, p_end) of the strike as
// they come; where composing stopped, the complete cells before it stay in
// the file and the failure is reported.
void write_cell_file(const StrikeWrite& w, CellFileKind kind, int p_first, int p_end, Piece first_piece)
{
    char name[256];
    build_cell_file_name(name, kind, w.source.line.widthMax, w.source.line.cell_height, w.target.prefix);
    CellFile file = open_cell_file(w.target.sink, name, kind == CellFileKind::a ? a_file_bytes : j_file_bytes);
    w.target.say("Writing " + file.path);
    if (file.replaced != Replaced::nothing) w.target.say(replaced_note(file.replaced));
    const int blank_widthMax =
        kind == CellFileKind::a && w.source.a_blank_widthMax ? *w.source.a_blank_widthMax : w.source.line.widthMax;
    if (w.target.file_event) w.target.file_event(file.path, blank_widthMax, false);
    for (int p = p_first; p < p_end; ++p) {
        const Piece piece = p == p_first ? first_piece : take_piece(w.writer, w.s, p);
        const std::size_t n = piece_number(w.s, p);
        const auto bytes =
            bytes_of(slot(w.writer.ahead.ring, n), piece_first(p), piece.complete, piece_first(p_first), file);
        if (piece.failure) {
            abandon_cell_file(file, bytes);
            std::rethrow_exception(piece.failure);
        }
        if (p + 1 < p_end)
            write_cell_bytes(file, bytes);
        else
            close_cell_file(file, bytes);
        written_up_to(w.writer, n + 1);
    }
    if (w.target.file_event) w.target.file_event(file.path, blank_widthMax, true);
}

void write_strike(const StrikeWrite& w)
{
    // A strike that cannot be loaded has no files.
    const Piece first = take_piece(w.writer, w.s, 0);
    if (first.complete < 0) std::rethrow_exception(first.failure);
    write_cell_file(w, CellFileKind::a, 0, 1, first);
    write_cell_file(w, CellFileKind::j, 1, strike_pieces, take_piece(w.writer, w.s, 1));
}

// Said, so that a font whose strikes are all too tall does not end in
// silence, and a tall strike converted after all says why. Strike i of the
// font, as measured.
std::string say_tall_strike(const FontStrikes& font, std::size_t i, const StrikeSource& source)
{
    char line[160];
    if (!source.tall) {
        std::snprintf(line, sizeof line, "  Strike %s: cell height %d is above %d, passed over",
                      strike_name(font, i, source, source.line.cell_height).c_str(), source.line.cell_height, cell_rows);
        return line;
    }
    const TallStrike& tall = *source.tall;
    const std::string name = strike_name(font, i, source, tall.cell_height);
    if (source.line.cell_height <= cell_rows)
        std::snprintf(line, sizeof line, "  Strike %s: cell height %d is above %d; its glyphs fit in %d rows",
                      name.c_str(), tall.cell_height, cell_rows, tall.ink_rows);
    else if (tall.ink_rows == 0)
        std::snprintf(line, sizeof line, "  Strike %s: cell height %d is above %d and its glyphs have no ink, passed over",
                      name.c_str(), tall.cell_height, cell_rows);
    else
        std::snprintf(line, sizeof line,
                      "  Strike %s: cell height %d is above %d and its glyphs need %d rows, passed over", name.c_str(),
                      tall.cell_height, cell_rows, tall.ink_rows);
    return line;
}

}  // namespace

unsigned workers_for(std::size_t strikes, unsigned threads)
{
    if (threads < 2 || strikes < 2) return 0;
    // One thread is the writer's. A worker more than one for each strike
    // past the writer's first finds little left to do: each loads every
    // strike it composes pieces of, and the writer is the bound then.
    std::size_t n = std::min<std::size_t>(threads - 1, strikes - 1);
#ifdef __linux__
    struct sysinfo machine {};
    if (sysinfo(&machine) == 0) {
        // Each costs its slot of the ring and what its thread touches; the
        // workers take no more than an eighth of the memory the system has free.
        constexpr std::size_t per_worker = write_block + (std::size_t(1) << 18);
        const std::size_t free_bytes = static_cast<std::size_t>(machine.freeram) * machine.mem_unit;
        n = std::min(n, free_bytes / 8 / per_worker);
        // Cores the machine is busy with (its load over the last minute) do
        // not compose for this process: there a worker more only costs
        // everyone its start, its memory and the caches it cools. Two, as
        // many as a machine under load still gains from, are always asked.
        const long cores = sysconf(_SC_NPROCESSORS_ONLN);
        const double busy = static_cast<double>(machine.loads[0]) / double(1 << SI_LOAD_SHIFT);
        if (cores > 0) n = std::min<std::size_t>(n, std::max(2.0, static_cast<double>(cores) - busy));
    }
#endif
    return static_cast<unsigned>(n);
}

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

bool gets_files(const StrikeSource& source)
{
    return !source.failure && source.line.cell_height <= cell_rows && source.passed_over.empty();
}

FontStrikes measured(const FontStrikes& font)
{
    FontStrikes all{{}, font.failure, font.prepare};
    // Each measuring reads every cell: the shared work is done once, first.
    if (std::any_of(font.strikes.begin(), font.strikes.end(), [](const StrikeSource& s) { return bool(s.measure); }) &&
        font.prepare) {
        (void)capture_failure([&] { font.prepare(0, strike_cells); });
        all.prepare = nullptr;
    }
    for (const StrikeSource& source : font.strikes) all.strikes.push_back(measured_here(source));
    return all;
}

std::size_t convert_strikes(const FontStrikes& listed, const WriteTarget& target)
{
    // Threads are worth their start for two strikes with files or more. Where
    // fewer are known before measuring, the tall ones are measured first, here,
    // to tell.
    const auto known = std::count_if(listed.strikes.begin(), listed.strikes.end(), gets_files);
    const auto to_measure = std::count_if(listed.strikes.begin(), listed.strikes.end(),
                                          [](const StrikeSource& source) { return bool(source.measure); });
    FontStrikes measured_first;
    if (known < 2 && to_measure > 0) measured_first = measured(listed);
    const FontStrikes& font = known < 2 && to_measure > 0 ? measured_first : listed;

    // The workers are joined when running goes, before the ring they fill
    // goes with ahead: running is declared after it, so it is destroyed
    // first, however the writing ends.
    Ahead ahead;
    for (const StrikeSource& source : font.strikes)
        if (is_taken_on(source)) ahead.strikes.push_back(&source);

    ahead.prepare = font.prepare;
    unsigned wanted = ahead.strikes.size() >= 2 ? workers_for(ahead.strikes.size(), target.workers) : 0;
    lay_out_tasks(ahead);
    // A slot for the piece each thread composes and one to spare, so that the
    // writer finds the next piece made while it writes one, and at least two
    // strikes' pieces, so that the workers go on while the writer creates
    // the next strike's files. Whole strikes of slots keep each slot to one
    // piece of a strike, so that a run touches each slot's pages only as far
    // as its piece reaches. Where the memory is not there, the writer works
    // alone in one.
    try {
        const std::size_t strikes_of_slots = std::max<std::size_t>(2, (wanted + 2 + strike_pieces - 1) / strike_pieces);
        ahead.ring.slots = wanted > 0 ? strikes_of_slots * strike_pieces : 1;
        ahead.ring.cells.reset(new Cell[ahead.ring.slots * static_cast<std::size_t>(piece_cells)]);
    } catch (const std::bad_alloc&) {
        wanted = 0;
        ahead.ring.slots = 1;
        ahead.ring.cells.reset(new Cell[piece_cells]);
    }
    Workers running(ahead);
    if (wanted > 0) start_workers(running, wanted);
    Writer writer{ahead, {}};

    std::size_t s = 0, files = 0;
    for (std::size_t i = 0; i < font.strikes.size(); ++i) {
        const StrikeSource& source_listed = font.strikes[i];
        if (!is_taken_on(source_listed)) {
            if (source_listed.failure) std::rethrow_exception(source_listed.failure);
            if (source_listed.tall || source_listed.line.cell_height > cell_rows)
                target.say(say_tall_strike(font, i, source_listed));
            if (!source_listed.passed_over.empty()) target.say(source_listed.passed_over);
            continue;
        }
        const StrikeSource source = measured_at_turn(writer, source_listed, s);
        if (source.failure) std::rethrow_exception(source.failure);
        if (source.tall || source.line.cell_height > cell_rows) target.say(say_tall_strike(font, i, source));
        if (gets_files(source)) {
            write_strike(StrikeWrite{source, s, writer, target});
            files += 2;
        }
        written_up_to(writer, piece_number(s + 1, 0));
        ++s;
    }
    if (font.failure) std::rethrow_exception(font.failure);
    return files;
}
