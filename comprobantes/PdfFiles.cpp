#include "comprobantes/PdfFiles.h"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <mutex>
#include <system_error>
#include <thread>

#include "common/UserError.h"
#include "pdf/PdfJoin.h"

namespace {

// The drawings of a batch, made by worker threads into a ring of slots that the writer empties in
// order; a worker never runs more than the ring ahead of the writer.
class Drawings {
  public:
    Drawings(std::size_t count, const std::function<void(std::size_t, ByteSink&)>& draw)
        : count_(count), draw_(draw) {
        const std::size_t cores = std::max(1u, std::thread::hardware_concurrency());
        const std::size_t workers = std::min<std::size_t>({cores, 8, count});
        // Drawings go on while the writer waits for a group's flushes: room for half a group ahead.
        slots_.resize(std::max<std::size_t>(kPdfFlushGroup / 2, 4 * workers));
        try {
            for (std::size_t w = 0; w < workers; ++w) threads_.emplace_back([this] { Work(); });
        } catch (const std::system_error&) {  // fewer threads, or none: Take draws what is left
        }
    }
    ~Drawings() {
        {
            std::lock_guard lock(mutex_);
            stop_ = true;
        }
        free_.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }
    Drawings(const Drawings&) = delete;
    Drawings& operator=(const Drawings&) = delete;

    // The i-th drawing's bytes (i one more than the last taken), or its failure.
    void Take(std::size_t i, std::string& bytes, std::exception_ptr& error) {
        std::unique_lock lock(mutex_);
        if (threads_.empty() && next_ == i) {  // no worker: drawn here, in its turn
            ++next_;
            lock.unlock();
            Draw(i);
            lock.lock();
        }
        Slot& slot = slots_[i % slots_.size()];
        ready_.wait(lock, [&] { return slot.ready; });
        bytes.swap(slot.bytes);
        error = slot.error;
        slot = Slot{};
        taken_ = i + 1;
        lock.unlock();
        free_.notify_all();
    }

  private:
    struct Slot {
        std::string bytes;
        std::exception_ptr error;
        bool ready = false;
    };

    void Work() {
        for (;;) {
            std::size_t i = 0;
            {
                std::unique_lock lock(mutex_);
                free_.wait(lock, [&] { return stop_ || next_ >= count_ || next_ < taken_ + slots_.size(); });
                if (stop_ || next_ >= count_) return;
                i = next_++;
            }
            Draw(i);
        }
    }

    void Draw(std::size_t i) {
        StringSink sink;
        std::exception_ptr error;
        try {
            draw_(i, sink);
        } catch (...) {
            error = std::current_exception();
        }
        {
            std::lock_guard lock(mutex_);
            Slot& slot = slots_[i % slots_.size()];
            slot.bytes = std::move(sink.text);
            slot.error = error;
            slot.ready = true;
        }
        ready_.notify_all();
    }

    const std::size_t count_;
    const std::function<void(std::size_t, ByteSink&)>& draw_;
    std::vector<Slot> slots_;
    std::vector<std::thread> threads_;
    std::mutex mutex_;
    std::condition_variable ready_, free_;
    std::size_t next_ = 0;   // the next drawing to start
    std::size_t taken_ = 0;  // how many the writer has taken
    bool stop_ = false;
};

}  // namespace

void AddDrawnPdfs(AtomicFileBatch& files, const std::vector<std::string>& paths, std::size_t count,
                  const std::function<void(std::size_t, ByteSink&)>& draw) {
    Drawings drawings(count, draw);
    std::string bytes;
    std::exception_ptr error;
    for (std::size_t i = 0; i < count; ++i) {
        drawings.Take(i, bytes, error);
        files.Add(paths[i], [&](ByteSink& sink) {
            if (error) std::rethrow_exception(error);
            sink.Write(bytes);
        });
    }
}

void WriteJoinedPdf(const std::string& path, const std::vector<std::string>& parts, std::size_t count,
                    const std::string& title) {
    WriteFileAtomically(path, [&](ByteSink& sink) {
        PdfJoin join(sink, title);
        for (std::size_t i = 0; i < count; ++i) {
            int error = 0;
            const auto bytes = ReadPlainFile(parts[i], &error);
            if (!bytes)
                throw UserError("No se pudo leer el comprobante \"" + FullPath(parts[i]) +
                                "\" para el PDF de impresión: " + SystemErrorText(error) + ".");
            join.Add(*bytes, "\"" + FullPath(parts[i]) + "\"");
        }
        join.Finish();
    });
}
