// SPDX-License-Identifier: GPL-3.0-or-later
#include "shell/cli/line_reader.h"

#include "compiler/includes.h"
#include "shell/cli/history_file.h"

#include <readline/history.h>
#include <readline/readline.h>
#include <sys/select.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace qel {
namespace {

constexpr int kHistoryLines = 1000;

volatile std::sig_atomic_t s_interrupted = 0;  // Ctrl+C
volatile std::sig_atomic_t s_suspended = 0;    // Ctrl+Z
volatile std::sig_atomic_t s_continued = 0;    // back in the foreground
volatile std::sig_atomic_t s_resized = 0;      // the terminal window
extern "C" void onInterrupt(int) { s_interrupted = 1; }
extern "C" void onSuspend(int) { s_suspended = 1; }
extern "C" void onContinue(int) { s_continued = 1; }
extern "C" void onResize(int) { s_resized = 1; }

// The handlers of the signals a prompt answers while it waits, put back as
// they were when it is done.  The signals are blocked except inside the wait
// (`waitMask`), so that one that comes just before it still ends it.
class WaitSignals {
public:
    WaitSignals() {
        sigset_t answered;
        sigemptyset(&answered);
        for (std::size_t i = 0; i < kAnswered.size(); ++i) {
            struct sigaction action {};
            action.sa_handler = kAnswered[i].handler;
            sigemptyset(&action.sa_mask);
            sigaction(kAnswered[i].signal, &action, &m_old[i]);
            sigaddset(&answered, kAnswered[i].signal);
        }
        sigprocmask(SIG_BLOCK, &answered, &m_oldMask);
    }
    ~WaitSignals() {
        for (std::size_t i = 0; i < kAnswered.size(); ++i)
            sigaction(kAnswered[i].signal, &m_old[i], nullptr);
        sigprocmask(SIG_SETMASK, &m_oldMask, nullptr);
    }
    WaitSignals(const WaitSignals&) = delete;
    WaitSignals& operator=(const WaitSignals&) = delete;

    const sigset_t& waitMask() const { return m_oldMask; }

private:
    struct Answered {
        int signal;
        void (*handler)(int);
    };
    static constexpr std::array<Answered, 4> kAnswered{
        {{SIGINT, onInterrupt}, {SIGTSTP, onSuspend}, {SIGCONT, onContinue}, {SIGWINCH, onResize}}};
    std::array<struct sigaction, 4> m_old{};
    sigset_t m_oldMask{};
};

// Readline's callback interface: the program waits for input itself, so the
// signal handlers only set flags and the work is done outside them.
class TerminalReader final : public LineReader {
public:
    explicit TerminalReader(std::string historyFile) {
        rl_catch_signals = 0;
        rl_catch_sigwinch = 0;  // the wait below answers a resize itself
        using_history();
        stifle_history(kHistoryLines);
        m_history.emplace(std::move(historyFile), kHistoryLines);
    }

    bool interactive() const override { return true; }

    std::optional<std::string> next(const std::string& prompt) override {
        s_line.reset();
        s_done = false;
        for (volatile std::sig_atomic_t* flag : {&s_interrupted, &s_suspended, &s_continued, &s_resized})
            *flag = 0;
        const WaitSignals signals;
        rl_callback_handler_install(prompt.c_str(), &TerminalReader::lineTyped);
        rl_reset_screen_size();  // the window may have changed while a term ran
        const int fd = fileno(rl_instream ? rl_instream : stdin);
        while (!s_done) {
            fd_set input;
            FD_ZERO(&input);
            FD_SET(fd, &input);
            const int ready = pselect(fd + 1, &input, nullptr, nullptr, nullptr, &signals.waitMask());
            if (answerSignals())
                continue;
            if (ready < 0 && errno == EINTR)
                continue;
            if (ready < 0)
                break;  // standard input is gone: the input ends
            rl_callback_read_char();
        }
        if (!s_done)
            rl_callback_handler_remove();
        if (s_line && !s_line->empty())
            remember(*s_line);
        return s_line;
    }

private:
    // Removing the handler here keeps Readline from showing the prompt again
    // before the line has been dealt with.
    static void lineTyped(char* text) {
        rl_callback_handler_remove();
        if (text) {
            s_line = std::string(text);
            std::free(text);
        } else {
            s_line.reset();
            std::fputs("\n", rl_outstream ? rl_outstream : stdout);  // Ctrl+D: the shell's prompt on a line of its own
        }
        s_done = true;
    }

    // Answers the signals that came while the prompt waited, in this order;
    // returns whether there were any.
    static bool answerSignals() {
        struct Answer {
            volatile std::sig_atomic_t* flag;
            void (*answer)();
        };
        static constexpr std::array<Answer, 4> kAnswers{{{&s_interrupted, dropLine},
                                                         {&s_suspended, suspend},
                                                         {&s_continued, resume},
                                                         {&s_resized, rl_resize_terminal}}};
        bool any = false;
        for (const Answer& a : kAnswers)
            if (*a.flag) {
                *a.flag = 0;
                a.answer();
                any = true;
            }
        return any;
    }

    // Ctrl+Z: the shell gets the terminal as it was before the prompt, and
    // the program stops until it is continued.
    static void suspend() {
        rl_cleanup_after_signal();
        struct sigaction stop {
        }, mine{};
        stop.sa_handler = SIG_DFL;
        sigemptyset(&stop.sa_mask);
        sigaction(SIGTSTP, &stop, &mine);
        sigset_t stopSignal;
        sigemptyset(&stopSignal);
        sigaddset(&stopSignal, SIGTSTP);
        sigprocmask(SIG_UNBLOCK, &stopSignal, nullptr);
        std::raise(SIGTSTP);
        sigprocmask(SIG_BLOCK, &stopSignal, nullptr);
        sigaction(SIGTSTP, &mine, nullptr);
        s_continued = 1;  // (a stop the system discards continues at once)
    }

    // Back in the foreground, maybe after the shell changed the terminal's
    // modes: they are set again and the line is shown as it was.
    static void resume() {
        if (rl_deprep_term_function)
            (*rl_deprep_term_function)();
        rl_reset_after_signal();
        std::fputs("\r", rl_outstream ? rl_outstream : stdout);
        rl_forced_update_display();
    }

    static void dropLine() {
        rl_free_line_state();
        rl_callback_sigcleanup();
        rl_replace_line("", 0);
        rl_crlf();
        rl_on_new_line();
        rl_redisplay();
    }

    void remember(const std::string& line) {
        const HIST_ENTRY* last = history_length > 0 ? history_get(history_base + history_length - 1) : nullptr;
        if (last && line == last->line)
            return;  // the same line again is kept once
        add_history(line.c_str());
        m_history->appendNewest();
    }

    static inline std::optional<std::string> s_line;
    static inline bool s_done = false;
    std::optional<HistoryFile> m_history;
};

// Reads standard input in large pieces and hands out its lines; a line may
// be as long as a program, no longer, so that endless input without a line
// end (/dev/zero) ends with a message instead of filling memory.
class PlainReader final : public LineReader {
public:
    explicit PlainReader(int fd, std::size_t maxLine) : m_fd(fd), m_maxLine(maxLine) {}

    bool interactive() const override { return false; }
    std::string problem() const override { return m_problem; }

    std::optional<std::string> next(const std::string&) override {
        for (;;) {
            if (const std::size_t end = m_buffer.find('\n', m_scanned); end != std::string::npos)
                return takeLine(end, end + 1);
            m_scanned = m_buffer.size();
            if (m_buffer.size() - m_start > m_maxLine) {
                m_problem = "a line of standard input holds more than " + std::to_string(m_maxLine >> 20) +
                            " MB, the most a program may have";
                return std::nullopt;
            }
            if (m_ended)
                return m_start < m_buffer.size() ? takeLine(m_buffer.size(), m_buffer.size()) : std::nullopt;
            if (!readMore())
                return std::nullopt;
        }
    }

private:
    std::optional<std::string> takeLine(std::size_t end, std::size_t next) {
        std::string line = m_buffer.substr(m_start, end - m_start);
        m_start = m_scanned = next;
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        return line;
    }

    // False with the problem set when standard input cannot be read.
    bool readMore() {
        m_buffer.erase(0, m_start);
        m_scanned -= m_start;
        m_start = 0;
        constexpr std::size_t kPiece = 1 << 16;
        const std::size_t filled = m_buffer.size();
        m_buffer.resize(filled + kPiece);
        ssize_t got = 0;
        while ((got = ::read(m_fd, m_buffer.data() + filled, kPiece)) < 0 && errno == EINTR) {
        }
        m_buffer.resize(filled + static_cast<std::size_t>(std::max<ssize_t>(got, 0)));
        if (got < 0) {
            m_problem = std::string("cannot read standard input: ") + std::strerror(errno);
            return false;
        }
        m_ended = got == 0;
        return true;
    }

    const int m_fd;
    const std::size_t m_maxLine;
    std::string m_buffer;
    std::size_t m_start = 0;    // where the next line begins
    std::size_t m_scanned = 0;  // how far no line end was found
    bool m_ended = false;
    std::string m_problem;
};

}  // namespace

std::unique_ptr<LineReader> LineReader::forStandardInput(const std::string& historyFile) {
    if (::isatty(STDIN_FILENO))
        return std::make_unique<TerminalReader>(historyFile);
    return std::make_unique<PlainReader>(STDIN_FILENO, vrk::kMaxSourceBytes);
}

std::string defaultHistoryFile() {
    std::string state;
    if (const char* xdg = std::getenv("XDG_STATE_HOME"); xdg && xdg[0] == '/')
        state = xdg;
    else if (const char* home = std::getenv("HOME"); home && home[0] == '/')
        state = std::string(home) + "/.local/state";
    return state.empty() ? std::string() : state + "/qelwright/history";
}

}  // namespace qel
