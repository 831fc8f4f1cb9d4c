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
#endif

#include "fail.h"

namespace {

// A strike is composed and handed to the writer in pieces: its A file, then
// its J file a write block at a time, so that the writer starts on a strike
// as soon as its first piece is made and two workers share one strike.
constexpr int piece_cells = static_cast<int>(write_block / cell_size);
constexpr int strike_pieces = 1 + (j_file_cells + piece_cells - 1) / piece_cells;
static_assert(write_block % cell_size == 0);

int piece_first(int p) { return p == 0 ? 0 : a_file_cells + (p - 1) * piece_cells; }
int piece_end(int p) { return p == 0 ? a_file_cells : std::min(strike_cells, a_file_cells + p * piece_cells); }

// A piece as its composer hands it over: its cells from the piece's first up
// to complete stand in the strike's buffer, and failure says why composing
// stopped before the piece's end.
struct Piece {
    int complete;  // -1 when the strike could not be loaded
    std::exception_ptr failure;
};

// The composer a thread keeps for the strike it last composed a piece of.
struct ThreadComposer {
    std::size_t strike = static_cast<std::size_t>(-1);
    CellComposer composer;
};

Piece compose_piece(const StrikeSource& source, std::size_t s, int p, Cell* cells, ThreadComposer& mine)
{
    Piece piece{-1, nullptr};
    piece.failure = capture_failure([&] {
        if (mine.strike != s) {
            mine = {};
            mine.composer = source.start();
            mine.strike = s;
        }
        piece.complete = piece_first(p);
        mine.composer(cells, piece_first(p), piece_end(p), piece.complete);
    });
    // A later piece of a strike that cannot be loaded adds no cells: the
    // first piece fails the same way.
    if (piece.complete < 0 && p > 0) piece.complete = piece_first(p);
    return piece;
}

// A piece passed from the thread that composed it to the writer, once: after
// handing it over, its composer never touches the piece's cells again.
struct HandOver {
    std::mutex mutex;
    std::condition_variable filled;
    std::optional<Piece> piece;
};

void hand_over(HandOver& h, Piece piece)
{
    {
        std::lock_guard lock(h.mutex);
        h.piece = std::move(piece);
    }
    h.filled.notify_one();
}

Piece take_over(HandOver& h)
{
    std::unique_lock lock(h.mutex);
    h.filled.wait(lock, [&] { return h.piece.has_value(); });
    return std::move(*h.piece);
}

// The buffers the strikes' cells are composed into: memory stays the same
// however many strikes there are. Strike s stands in slot s % size, which a
// task of strike s may fill only once the writer is done with strike
// s - size, the slot's last tenant. This is the one place the rule is said:
// workers ask may_fill before they take a task, and both sides find the
// cells through slot.
struct Ring {
    std::vector<std::unique_ptr<Cell[]>> slots;
};

bool may_fill(const Ring& ring, std::size_t strike, std::size_t written)
{
    return strike < written + ring.slots.size();
}

Cell* slot(const Ring& ring, std::size_t strike)
{
    return ring.slots[strike % ring.slots.size()].get();
}

// Strikes composed on worker threads, ahead of the writer, in the order the
// writer takes them. Each usable strike is strike_pieces tasks, taken in
// order; task t is handed over through its own HandOver, made before any
// worker starts.
struct Ahead {
    std::vector<const StrikeSource*> strikes;  // the usable ones
    Ring ring;
    std::vector<HandOver> handed;  // per task
    std::mutex mutex;
    std::condition_variable changed;
    std::size_t taken = 0;    // tasks a worker has taken
    std::size_t written = 0;  // strikes the writer is done with
    bool failed = false;      // a piece failed: nothing after it is needed
    bool stopping = false;
};

void work(Ahead& ahead)
{
    ThreadComposer mine;
    const std::size_t tasks = ahead.handed.size();
    for (;;) {
        std::size_t task;
        {
            std::unique_lock lock(ahead.mutex);
            ahead.changed.wait(lock, [&] {
                return ahead.stopping || ahead.failed || ahead.taken == tasks ||
                       may_fill(ahead.ring, ahead.taken / strike_pieces, ahead.written);
            });
            if (ahead.stopping || ahead.failed || ahead.taken == tasks) return;
            task = ahead.taken++;
        }
        const std::size_t s = task / strike_pieces;
        const int p = static_cast<int>(task % strike_pieces);
        Piece piece = compose_piece(*ahead.strikes[s], s, p, slot(ahead.ring, s), mine);
        if (piece.failure) {
            std::lock_guard lock(ahead.mutex);
            ahead.failed = true;
        }
        hand_over(ahead.handed[task], std::move(piece));
    }
}

// Joins the workers however the writing ends, a failure included.
struct Workers {
    Ahead& ahead;
    std::vector<std::thread> threads;

    explicit Workers(Ahead& a) : ahead(a) {}
    Workers(const Workers&) = delete;
    Workers& operator=(const Workers&) = delete;
    ~Workers()
    {
        {
            std::lock_guard lock(ahead.mutex);
            ahead.stopping = true;
        }
        ahead.changed.notify_all();
        for (std::thread& t : threads) t.join();
    }
};

// Up to count workers, fewer where the system will not give them: with none
// the strikes are composed on this thread, and the run is the same.
void start_workers(Workers& workers, unsigned count)
{
    Ahead& ahead = workers.ahead;
    try {
        ahead.ring.slots.resize(count + 1);
        for (auto& cells : ahead.ring.slots) cells.reset(new Cell[strike_cells]);
        ahead.handed = std::vector<HandOver>(ahead.strikes.size() * strike_pieces);
        workers.threads.reserve(count);
    } catch (const std::bad_alloc&) {
        return;
    }
    for (unsigned i = 0; i < count; ++i) {
        try {
            workers.threads.emplace_back(work, std::ref(ahead));
        } catch (const std::system_error&) {
            break;
        }
    }
}

// Where the writer takes the pieces of the strike it writes: from the workers,
// or made here when there are none.
struct PieceSource {
    Ahead* ahead;  // null on one thread
    std::unique_ptr<Cell[]> cells;  // on one thread
    ThreadComposer mine;
};

Piece take_piece(PieceSource& from, const StrikeSource& source, std::size_t s, int p)
{
    if (from.ahead) return take_over(from.ahead->handed[s * strike_pieces + static_cast<std::size_t>(p)]);
    return compose_piece(source, s, p, from.cells.get(), from.mine);
}

Cell* cells_of(PieceSource& from, std::size_t s)
{
    return from.ahead ? slot(from.ahead->ring, s) : from.cells.get();
}

void done_with_strike(PieceSource& from)
{
    if (!from.ahead) return;
    {
        std::lock_guard lock(from.ahead->mutex);
        ++from.ahead->written;
    }
    from.ahead->changed.notify_all();
}

std::span<const std::uint8_t> bytes_of(const Cell* cells, int first, int end)
{
    return {reinterpret_cast<const std::uint8_t*>(cells + first), static_cast<std::size_t>(end - first) * cell_size};
}

// The strike being written: which one, where its pieces come from and where
// its files go.
struct StrikeWrite {
    const StrikeSource& source;
    std::size_t s;  // among the usable strikes
    PieceSource& from;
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
    const int blank_widthMax =
        kind == CellFileKind::a && w.source.a_blank_widthMax ? *w.source.a_blank_widthMax : w.source.line.widthMax;
    if (w.target.file_event) w.target.file_event(file.path, blank_widthMax, false);
    const Cell* cells = cells_of(w.from, w.s);
    for (int p = p_first; p < p_end; ++p) {
        const Piece piece = p == p_first ? first_piece : take_piece(w.from, w.source, w.s, p);
        const auto bytes = bytes_of(cells, piece_first(p), piece.complete);
        if (piece.failure) {
            abandon_cell_file(file, bytes);
            std::rethrow_exception(piece.failure);
        }
        if (p + 1 < p_end)
            write_cell_bytes(file, bytes);
        else
            close_cell_file(file, bytes);
    }
    if (w.target.file_event) w.target.file_event(file.path, blank_widthMax, true);
}

void write_strike(const StrikeWrite& w)
{
    // A strike that cannot be loaded has no files.
    const Piece first = take_piece(w.from, w.source, w.s, 0);
    if (first.complete < 0) std::rethrow_exception(first.failure);
    write_cell_file(w, CellFileKind::a, 0, 1, first);
    write_cell_file(w, CellFileKind::j, 1, strike_pieces, take_piece(w.from, w.source, w.s, 1));
}

// Said, so that a font whose strikes are all too tall does not end in
// silence, and a tall strike converted after all says why.
std::string say_tall_strike(const StrikeSource& source)
{
    char line[160];
    const int widthMax = source.line.widthMax;
    if (!source.tall) {
        std::snprintf(line, sizeof line, "  Strike %02dx%d: cell height %d is above %d, passed over", widthMax,
                      source.line.cell_height, source.line.cell_height, cell_rows);
        return line;
    }
    const TallStrike& tall = *source.tall;
    if (source.line.cell_height <= cell_rows)
        std::snprintf(line, sizeof line, "  Strike %02dx%d: cell height %d is above %d; its glyphs fit in %d rows",
                      widthMax, tall.cell_height, tall.cell_height, cell_rows, tall.ink_rows);
    else if (tall.ink_rows == 0)
        std::snprintf(line, sizeof line,
                      "  Strike %02dx%d: cell height %d is above %d and its glyphs have no ink, passed over", widthMax,
                      tall.cell_height, tall.cell_height, cell_rows);
    else
        std::snprintf(line, sizeof line,
                      "  Strike %02dx%d: cell height %d is above %d and its glyphs need %d rows, passed over",
                      widthMax, tall.cell_height, tall.cell_height, cell_rows, tall.ink_rows);
    return line;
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

bool gets_files(const StrikeSource& source)
{
    return !source.failure && source.line.cell_height <= cell_rows;
}

std::size_t convert_strikes(const FontStrikes& font, const WriteTarget& target)
{
    // The workers are joined when running goes, before the ring they fill
    // goes with ahead: running is declared after it, so it is destroyed
    // first, however the writing ends.
    Ahead ahead;
    for (const StrikeSource& source : font.strikes)
        if (gets_files(source)) ahead.strikes.push_back(&source);

    // Workers compose while this thread writes. Composing a strike takes
    // less than writing it, so two stay ahead of the writer; each one more
    // costs its start and its memory.
    Workers running(ahead);
    PieceSource from{nullptr, nullptr, {}};
    if (ahead.strikes.size() >= 2 && target.workers >= 2)
        start_workers(running, std::min<unsigned>({target.workers, static_cast<unsigned>(ahead.strikes.size()), 2}));
    if (!running.threads.empty())
        from.ahead = &ahead;
    else
        from.cells.reset(new Cell[strike_cells]);

    std::size_t s = 0;
    for (const StrikeSource& source : font.strikes) {
        if (source.failure) std::rethrow_exception(source.failure);
        if (source.tall || source.line.cell_height > cell_rows) target.say(say_tall_strike(source));
        if (!gets_files(source)) continue;
        write_strike(StrikeWrite{source, s, from, target});
        done_with_strike(from);
        ++s;
    }
    if (font.failure) std::rethrow_exception(font.failure);
    return 2 * s;
}
