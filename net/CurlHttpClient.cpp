/*
 * Runs HTTP transfers with curl's multi interface inside a GLib main loop. curl says which sockets
 * and which time-out it wants watched; these become GLib sources, and when one fires, drive() lets
 * curl work and collectFinished() then picks up the transfers that ended. Each transfer is a
 * shared Job, which running_ keeps alive while curl has its handle, and the Handle given to the
 * caller cancels it when dropped. That can happen inside a curl callback, so insideCurl_ tells
 * cancel() to put the removal off until curl has returned. File downloads can continue an earlier
 * part and are asked for anew when the server's answer does not fit.
 */
#include "net/CurlHttpClient.h"

#include <curl/curl.h>
#include <glib-unix.h>
#include <glib.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <mutex>
#include <string>
#include <system_error>
#include <utility>

#include "net/HeaderLine.h"
#include "platform/CookieJar.h"

namespace corvane::net {

namespace {

// Bodies of file downloads are written in large blocks: fewer calls, and a
// loopback download keeps pace with curl's own tool.
constexpr long kFileBufferSize = 512 * 1024;
// A download without a time-out still ends when nothing arrives for this
// long, as a stalled connection would otherwise wait forever.
constexpr long kStallSeconds = 60;
constexpr long kConnectSeconds = 30;

void initialiseCurlOnce() {
  // curl's global set-up must come before its other calls and run once, however many clients are
  // created.
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// What the head of the final response means for a file download.
enum class FileVerdict {
  Write,            // write the body into the file
  AlreadyComplete,  // the file held every byte already
  StartAgain,       // the server sent a part we cannot use: ask for all of it
  Refuse,           // an error status: keep the file as it was
};

// Builds one line of the Netscape cookie file format, which CURLOPT_COOKIELIST accepts: seven
// fields joined by tabs. Domain ".shop" with an empty path, not secure, expiry 0, name a and value
// 1 gives .shop, TRUE, /, FALSE, 0, a, 1.
std::string netscapeCookieLine(const platform::Cookie& cookie) {
  const bool forSubdomains = !cookie.domain.empty() && cookie.domain.front() == '.';
  std::string line = cookie.domain;
  for (const std::string& field :
       {std::string(forSubdomains ? "TRUE" : "FALSE"), cookie.path.empty() ? "/" : cookie.path,
        std::string(cookie.secure ? "TRUE" : "FALSE"), std::to_string(cookie.expires), cookie.name,
        cookie.value}) {
    line += '\t';
    line += field;
  }
  return line;
}

std::int64_t fileSize(const std::string& path) {
  std::error_code ec;
  const auto size = std::filesystem::file_size(path, ec);
  // A missing or unreadable file counts as length 0, which start() takes as nothing to continue
  // from.
  return ec ? 0 : static_cast<std::int64_t>(size);
}

}  // namespace

struct CurlHttpClient::Job {
  HttpRequest request;
  HttpEvents events;
  CURL* easy = nullptr;
  curl_mime* mime = nullptr;
  // curl writes into this buffer through a plain pointer, so it has to live as long as the easy
  // handle.
  char errorText[CURL_ERROR_SIZE] = {};
  // True while the easy handle is in the multi handle; only then may it be removed from it.
  bool added = false;
  bool cancelled = false;
  // The outcome is settled, though telling it may still wait for cookies.
  bool finished = false;

  // The response being read; a redirect starts a new one.
  ResponseLine line;
  // While false, body bytes belong to a redirect and are dropped by write().
  bool headDone = false;

  // File downloads.
  FILE* out = nullptr;
  // Length of the part already in the file and the offset asked for; 0 means the whole file.
  std::int64_t resumeFrom = 0;
  FileVerdict verdict = FileVerdict::Write;
  std::string fileError;

  // curl reports running totals; this is the part already passed on to onSent.
  curl_off_t sentSoFar = 0;

  // Cookies of the responses still on their way into the shared store; the
  // end is told only once they are there, so that the page sees them.
  std::weak_ptr<Job> self;
  int cookiesBeingStored = 0;
  std::optional<HttpOutcome> endWaitingForCookies;

  // The time-out counts from the last sign of life (bytes sent or
  // received), as a connection's time-out does; a long transfer that keeps
  // moving is not cut.
  gint64 lastActivityUs = 0;
  GSource* idleTimer = nullptr;

  void noteActivity() { lastActivityUs = g_get_monotonic_time(); }
  void stopIdleTimer() {
    if (idleTimer != nullptr) {
      // Destroying detaches the source from the main loop; the unref then drops the reference the
      // Job holds itself.
      g_source_destroy(idleTimer);
      g_source_unref(idleTimer);
      idleTimer = nullptr;
    }
  }

  ~Job() {
    stopIdleTimer();
    if (out != nullptr) {
      std::fclose(out);
    }
    // The easy handle goes before the mime structure, which it refers to through CURLOPT_MIMEPOST.
    if (easy != nullptr) {
      curl_easy_cleanup(easy);
    }
    if (mime != nullptr) {
      curl_mime_free(mime);
    }
  }
};

// The page's hold on a transfer: dropping it cancels.
class CurlHttpClient::Handle final : public HttpTransfer {
 public:
  Handle(CurlHttpClient* client, std::shared_ptr<Job> job)
      : client_(client), job_(std::move(job)) {}
  // The client is held by a plain pointer, so it must outlive its handles. After the end of a
  // transfer this only sets the cancelled flag.
  ~Handle() override { client_->cancel(job_); }

 private:
  CurlHttpClient* client_;
  std::shared_ptr<Job> job_;
};

struct CurlHttpClient::Glue {
  static int socket(CURL*, curl_socket_t fd, int what, void* self, void*) {
    auto* client = static_cast<CurlHttpClient*>(self);
    if (what == CURL_POLL_REMOVE) {
      client->unwatch(fd);
    } else {
      client->watch(fd, what);
    }
    return 0;
  }

  static int timer(CURLM*, long timeoutMs, void* self) {
    static_cast<CurlHttpClient*>(self)->setTimer(timeoutMs);
    return 0;
  }

  static gboolean fdReady(gint fd, GIOCondition condition, gpointer self) {
    int flags = 0;
    if ((condition & G_IO_IN) != 0)
      flags |= CURL_CSELECT_IN;
    if ((condition & G_IO_OUT) != 0)
      flags |= CURL_CSELECT_OUT;
    // Errors and hang-ups are handed to curl, which looks at the socket and ends the transfer
    // itself.
    if ((condition & (G_IO_ERR | G_IO_HUP)) != 0)
      flags |= CURL_CSELECT_ERR;
    static_cast<CurlHttpClient*>(self)->drive(fd, flags);
    return G_SOURCE_CONTINUE;
  }

  static gboolean timeout(gpointer self) {
    auto* client = static_cast<CurlHttpClient*>(self);
    // The source ends with this call; curl may ask for a new timer meanwhile.
    GSource* firing = client->timer_;
    // Cleared before drive(), because setTimer() would otherwise drop the reference of the firing
    // source and the unref below would drop it again.
    client->timer_ = nullptr;
    client->drive(CURL_SOCKET_TIMEOUT, 0);
    g_source_unref(firing);
    return G_SOURCE_REMOVE;
  }

  static size_t header(char* data, size_t size, size_t count, void* jobPointer) {
    auto* job = static_cast<Job*>(jobPointer);
    const size_t length = size * count;
    if (job->cancelled) {
      // A count other than the length given makes curl stop the transfer; write() relies on the
      // same rule.
      return 0;
    }
    job->noteActivity();
    const std::string_view text(data, length);
    if (job->line.feed(text) == ResponseLine::Step::HeaderField) {
      if (job->request.cookies != nullptr && job->line.lastName() == "set-cookie") {
        char* current = nullptr;
        // After a redirect this is the address now answering, so a cookie is stored for the host
        // that set it and not for the one first asked.
        curl_easy_getinfo(job->easy, CURLINFO_EFFECTIVE_URL, &current);
        // Counted before the store is called, so that a store which answers at once finds the
        // count already raised.
        ++job->cookiesBeingStored;
        job->request.cookies->storeFromHeader(
            current != nullptr ? current : job->request.url, job->line.lastValue(),
            [weak = job->self] {
              std::shared_ptr<Job> stored = weak.lock();
              // The last cookie stored tells the end, but only if finish() has already left an
              // outcome here; otherwise finish() finds the count at 0 and tells it itself.
              if (stored && --stored->cookiesBeingStored == 0 && stored->endWaitingForCookies) {
                tellEnd(*stored, *std::exchange(stored->endWaitingForCookies, std::nullopt));
              }
            });
      }
      return length;
    }
    // Goes on reading until the head is complete and final: interim answers and redirects that
    // curl follows do not start a body.
    if (!job->line.complete() || job->line.isInterim() || job->line.isFollowedRedirect()) {
      return length;
    }
    return beginBody(*job) ? length : 0;
  }

  // The head of the final response has arrived. False stops the transfer.
  static bool beginBody(Job& job) {
    job.headDone = true;
    ResponseHead head;
    head.status = job.line.status();
    head.contentLength = job.line.contentLength();
    if (job.request.file) {
      job.verdict = judgeFile(job);
      if (job.verdict != FileVerdict::Write) {
        // Stopping here makes curl report an error, so finish() looks at the verdict before curl's
        // result code.
        return false;
      }
      const bool append = job.resumeFrom > 0;
      // The file is opened only after the verdict, so a failed connection or an error status
      // leaves the old content untouched. "ab" adds to the part kept, "wb" empties the file first.
      job.out = std::fopen(job.request.file->path.c_str(), append ? "ab" : "wb");
      if (job.out == nullptr) {
        job.fileError = "cannot write " + job.request.file->path;
        return false;
      }
      std::setvbuf(job.out, nullptr, _IOFBF, kFileBufferSize);
      head.resumedFrom = job.resumeFrom;
    }
    if (job.events.onResponse) {
      job.events.onResponse(head);
    }
    // The page may have dropped its handle inside onResponse.
    return !job.cancelled;
  }

  // Decides by status and range. With 1000 bytes kept, a 206 starting at 1000 is written on and
  // one starting at 0 means asking again; a 416 with a total of 1000 means the file is complete,
  // with a total of 800 asking again. A 200 sets resumeFrom to 0, so the file is written from its
  // beginning, and a 404 is refused.
  static FileVerdict judgeFile(Job& job) {
    const long status = job.line.status();
    if (job.resumeFrom > 0) {
      if (status == 206) {
        // Continue only where the server starts at our length; any other
        // part would leave a hole or a repeat in the file.
        return job.line.contentRangeStart() == job.resumeFrom ? FileVerdict::Write
                                                              : FileVerdict::StartAgain;
      }
      if (status == 416 && job.line.contentRangeTotal() == job.resumeFrom) {
        return FileVerdict::AlreadyComplete;
      }
      if (status == 416) {
        return FileVerdict::StartAgain;
      }
      if (status < 400) {
        // The whole file again (a server that ignores ranges).
        job.resumeFrom = 0;
        return FileVerdict::Write;
      }
      return FileVerdict::Refuse;
    }
    return status >= 400 ? FileVerdict::Refuse : FileVerdict::Write;
  }

  static void tellEnd(Job& job, const HttpOutcome& outcome) {
    // A cancelled transfer ends silently, whether the end comes from finish() or from the last
    // stored cookie.
    if (job.cancelled || !job.events.onDone) {
      return;
    }
    auto onDone = std::move(job.events.onDone);
    onDone(outcome);
  }

  static size_t write(char* data, size_t size, size_t count, void* jobPointer) {
    auto* job = static_cast<Job*>(jobPointer);
    const size_t length = size * count;
    if (job->cancelled) {
      return 0;
    }
    job->noteActivity();
    if (!job->headDone) {
      return length;  // the body of a redirect being followed
    }
    if (job->out != nullptr) {
      if (std::fwrite(data, 1, length, job->out) != length) {
        // finish() prefers this text to curl's own, which would only say that the callback stopped
        // the transfer.
        job->fileError = "cannot write " + job->request.file->path;
        return 0;
      }
    } else if (job->events.onBody) {
      job->events.onBody(std::string_view(data, length));
    }
    // onBody may have cancelled the transfer, so the flag is read again before the next event and
    // before returning.
    if (job->events.onReceived && !job->cancelled) {
      job->events.onReceived(static_cast<std::int64_t>(length));
    }
    return job->cancelled ? 0 : length;
  }

  static int progress(void* jobPointer, curl_off_t, curl_off_t, curl_off_t, curl_off_t sentNow) {
    auto* job = static_cast<Job*>(jobPointer);
    if (job->cancelled) {
      // curl also calls this while no data moves, so a cancelled transfer stops here without
      // waiting for more bytes.
      return 1;
    }
    // Totals of 100, 100 and 250 report 100, nothing and 150; only a growing total counts as a
    // sign of life for the idle timer.
    if (sentNow > job->sentSoFar) {
      job->noteActivity();
      const curl_off_t delta = sentNow - job->sentSoFar;
      job->sentSoFar = sentNow;
      if (job->events.onSent) {
        job->events.onSent(static_cast<std::int64_t>(delta));
      }
    }
    return job->cancelled ? 1 : 0;
  }
};

CurlHttpClient::CurlHttpClient(GMainContext* context)
    : context_(context != nullptr ? g_main_context_ref(context)
                                  : g_main_context_ref_thread_default()),
      multi_(nullptr) {
  initialiseCurlOnce();
  CURLM* multi = curl_multi_init();
  curl_multi_setopt(multi, CURLMOPT_SOCKETFUNCTION, &Glue::socket);
  curl_multi_setopt(multi, CURLMOPT_SOCKETDATA, this);
  curl_multi_setopt(multi, CURLMOPT_TIMERFUNCTION, &Glue::timer);
  curl_multi_setopt(multi, CURLMOPT_TIMERDATA, this);
  multi_ = multi;
}

CurlHttpClient::~CurlHttpClient() {
  // A copy is walked, because release() erases from running_.
  auto running = running_;
  for (auto& [easy, job] : running) {
    job->cancelled = true;
    release(job);
  }
  for (auto& [fd, source] : sockets_) {
    g_source_destroy(source);
    g_source_unref(source);
  }
  if (timer_ != nullptr) {
    g_source_destroy(timer_);
    g_source_unref(timer_);
  }
  curl_multi_cleanup(static_cast<CURLM*>(multi_));
  g_main_context_unref(context_);
}

void CurlHttpClient::watch(int fd, int what) {
  // curl names the full set of events it wants each time, so the old source is replaced; left
  // attached, it would go on firing with nothing here to end it by.
  unwatch(fd);
  int condition = G_IO_ERR | G_IO_HUP;
  if ((what & CURL_POLL_IN) != 0)
    condition |= G_IO_IN;
  if ((what & CURL_POLL_OUT) != 0)
    condition |= G_IO_OUT;
  GSource* source = g_unix_fd_source_new(fd, static_cast<GIOCondition>(condition));
  g_source_set_callback(source, G_SOURCE_FUNC(&Glue::fdReady), this, nullptr);
  g_source_attach(source, context_);
  sockets_[fd] = source;
}

void CurlHttpClient::unwatch(int fd) {
  auto it = sockets_.find(fd);
  if (it == sockets_.end()) {
    return;
  }
  g_source_destroy(it->second);
  g_source_unref(it->second);
  sockets_.erase(it);
}

void CurlHttpClient::setTimer(long timeoutMs) {
  // curl has one timer per multi handle, so a new request replaces the one pending. A negative
  // time means no timer, and 0 fires on the next turn of the loop.
  if (timer_ != nullptr) {
    g_source_destroy(timer_);
    g_source_unref(timer_);
    timer_ = nullptr;
  }
  if (timeoutMs < 0) {
    return;
  }
  timer_ = g_timeout_source_new(static_cast<guint>(timeoutMs));
  g_source_set_callback(timer_, &Glue::timeout, this, nullptr);
  g_source_attach(timer_, context_);
}

void CurlHttpClient::drive(int fd, int flags) {
  int running = 0;
  // While this is above zero, cancel() only queues the Job, since curl does not allow a handle to
  // be removed from inside its callbacks.
  ++insideCurl_;
  curl_multi_socket_action(static_cast<CURLM*>(multi_), fd, flags, &running);
  --insideCurl_;
  collectFinished();
}

void CurlHttpClient::collectFinished() {
  // Jobs cancelled while curl ran go first: release() takes them out of running_, so the loop
  // below finishes none of them.
  auto cancelled = std::move(cancelledInCallback_);
  cancelledInCallback_.clear();
  for (auto& job : cancelled) {
    release(job);
  }
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(static_cast<CURLM*>(multi_), &left)) {
    if (message->msg != CURLMSG_DONE) {
      continue;
    }
    auto it = running_.find(message->easy_handle);
    if (it == running_.end()) {
      continue;
    }
    // This copy keeps the Job alive while finish() erases its entry in running_. The result is
    // passed by value, because curl's message is no longer valid once the handle is removed.
    std::shared_ptr<Job> job = it->second;
    finish(job, message->data.result);
  }
}

std::unique_ptr<HttpTransfer> CurlHttpClient::start(HttpRequest request, HttpEvents events) {
  auto job = std::make_shared<Job>();
  job->self = job;
  job->request = std::move(request);
  job->events = std::move(events);
  // Until launch() this handle holds the only lasting reference to the Job, so dropping it early
  // ends the Job before curl has seen it.
  auto handle = std::make_unique<Handle>(this, job);
  CURL* easy = curl_easy_init();
  job->easy = easy;
  const HttpRequest& r = job->request;
  curl_easy_setopt(easy, CURLOPT_URL, r.url.c_str());
  curl_easy_setopt(easy, CURLOPT_PRIVATE, job.get());
  curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, job->errorText);
  // Keeps curl from using signals for its time-outs, as they would reach the whole process.
  curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
  // Only the web's own schemes: a file:// or other address would let page
  // script read what its path gate keeps from it.
  curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 16L);
  curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Glue::header);
  curl_easy_setopt(easy, CURLOPT_HEADERDATA, job.get());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Glue::write);
  curl_easy_setopt(easy, CURLOPT_WRITEDATA, job.get());
  // Progress calls are off by default; without them onSent would stay silent and an upload would
  // not count as activity.
  curl_easy_setopt(easy, CURLOPT_NOPROGRESS, 0L);
  curl_easy_setopt(easy, CURLOPT_XFERINFOFUNCTION, &Glue::progress);
  curl_easy_setopt(easy, CURLOPT_XFERINFODATA, job.get());
  // curl limits only the connecting here; silence after that is measured by watchIdle(). Without a
  // time-out curl itself ends a transfer that stays below 1 byte a second for kStallSeconds.
  if (r.timeout.count() > 0) {
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, static_cast<long>(r.timeout.count()));
  } else {
    curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT, kConnectSeconds);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT, 1L);
    curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME, kStallSeconds);
  }
  if (r.file) {
    curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, kFileBufferSize);
    if (r.file->resume == ResumeMode::Continue) {
      job->resumeFrom = fileSize(r.file->path);
    }
  } else {
    curl_easy_setopt(easy, CURLOPT_ACCEPT_ENCODING, "");
  }
  if (job->resumeFrom > 0) {
    // 1000 bytes kept give the range "1000-", from byte 1000 to the end.
    const std::string range = std::to_string(job->resumeFrom) + "-";
    curl_easy_setopt(easy, CURLOPT_RANGE, range.c_str());
  }
  if (r.method == "POST") {
    if (r.rawBody) {
      // The size has to be set before the body: curl copies that many bytes at once, and without
      // it would stop at the first null byte.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                       static_cast<curl_off_t>(r.rawBody->size()));
      curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, r.rawBody->c_str());
    } else if (r.form.isMultipart()) {
      job->mime = curl_mime_init(easy);
      for (const auto& field : r.form.fields()) {
        curl_mimepart* part = curl_mime_addpart(job->mime);
        curl_mime_name(part, field.name.c_str());
        // The size is given, so null bytes in a value are kept.
        curl_mime_data(part, field.value.data(), field.value.size());
      }
      for (const auto& file : r.form.files()) {
        curl_mimepart* part = curl_mime_addpart(job->mime);
        curl_mime_name(part, file.name.c_str());
        curl_mime_filedata(part, file.path.c_str());
      }
      curl_easy_setopt(easy, CURLOPT_MIMEPOST, job->mime);
    } else {
      std::string body;
      // Fields a with "x y" and b with "1&2" become a=x%20y&b=1%262; escaping keeps a & or =
      // inside a value from splitting it.
      for (const auto& field : r.form.fields()) {
        char* name = curl_easy_escape(easy, field.name.data(), static_cast<int>(field.name.size()));
        char* value =
            curl_easy_escape(easy, field.value.data(), static_cast<int>(field.value.size()));
        if (!body.empty()) {
          body += '&';
        }
        body.append(name).append("=").append(value);
        curl_free(name);
        curl_free(value);
      }
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE, static_cast<curl_off_t>(body.size()));
      curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, body.c_str());
    }
  } else {
    // Every method other than POST is sent as GET.
    curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
  }

  if (r.cookies == nullptr) {
    launch(job);
    return handle;
  }
  // The shared store answers later; the request starts with its cookies.
  std::weak_ptr<Job> weak = job;
  r.cookies->cookiesFor(r.url, [this, weak](std::vector<platform::Cookie> cookies) {
    // The handle may have been dropped before the store answered; the Job is then gone or marked,
    // and nothing is launched.
    std::shared_ptr<Job> waiting = weak.lock();
    if (!waiting || waiting->cancelled) {
      return;
    }
    for (const auto& cookie : cookies) {
      curl_easy_setopt(waiting->easy, CURLOPT_COOKIELIST, netscapeCookieLine(cookie).c_str());
    }
    if (cookies.empty()) {
      curl_easy_setopt(waiting->easy, CURLOPT_COOKIEFILE, "");
    }
    launch(waiting);
  });
  return handle;
}

void CurlHttpClient::launch(const std::shared_ptr<Job>& job) {
  // Also reached again from finish() when a download starts over, so the entry and the idle clock
  // are set anew each time.
  running_[job->easy] = job;
  job->added = true;
  if (job->request.timeout.count() > 0) {
    job->noteActivity();
    watchIdle(job, job->request.timeout.count());
  }
  curl_multi_add_handle(static_cast<CURLM*>(multi_), job->easy);
}

// Bytes only update a time stamp; the timer is not moved for each of them. With a limit of 30000
// ms and the last bytes at 20000, it fires at 30000, finds 10000 ms of silence and is set again
// for the remaining 20000.
void CurlHttpClient::watchIdle(const std::shared_ptr<Job>& job, std::int64_t afterMs) {
  job->stopIdleTimer();
  struct Watch {
    CurlHttpClient* client;
    // Weak, so that a pending timer does not keep a dropped transfer alive.
    std::weak_ptr<Job> job;
  };
  job->idleTimer = g_timeout_source_new(static_cast<guint>(std::max<std::int64_t>(1, afterMs)));
  g_source_set_callback(
      job->idleTimer,
      [](gpointer data) -> gboolean {
        auto* watch = static_cast<Watch*>(data);
        std::shared_ptr<Job> watched = watch->job.lock();
        if (!watched || !watched->added) {
          return G_SOURCE_REMOVE;
        }
        const std::int64_t limitMs = watched->request.timeout.count();
        const std::int64_t idleMs = (g_get_monotonic_time() - watched->lastActivityUs) / 1000;
        if (idleMs < limitMs) {
          watch->client->watchIdle(watched, limitMs - idleMs);  // replaces this source
          return G_SOURCE_REMOVE;
        }
        watch->client->finish(watched, CURLE_OPERATION_TIMEDOUT);
        return G_SOURCE_REMOVE;
      },
      new Watch{this, job}, [](gpointer data) { delete static_cast<Watch*>(data); });
  g_source_attach(job->idleTimer, context_);
}

// The reference passed in must not be the one inside running_: that entry is erased here and the
// Job is used afterwards.
void CurlHttpClient::finish(const std::shared_ptr<Job>& job, int code) {
  job->stopIdleTimer();
  curl_multi_remove_handle(static_cast<CURLM*>(multi_), job->easy);
  job->added = false;
  running_.erase(job->easy);
  if (job->out != nullptr) {
    // Buffered bytes may reach the disk only at closing, so a full disk can show up here first. An
    // earlier error is kept.
    if (std::fclose(job->out) != 0 && job->fileError.empty()) {
      job->fileError = "cannot write " + job->request.file->path;
    }
    job->out = nullptr;
  }
  if (job->cancelled) {
    return;
  }
  if (job->verdict == FileVerdict::StartAgain) {
    // Ask again for the whole file, which replaces what was kept.
    job->verdict = FileVerdict::Write;
    job->resumeFrom = 0;
    // The second answer must be judged from its own head, so nothing read from the first may
    // remain.
    job->headDone = false;
    job->line = ResponseLine();
    curl_easy_setopt(job->easy, CURLOPT_RANGE, nullptr);
    launch(job);
    return;
  }
  HttpOutcome outcome;
  outcome.status = job->line.status();
  // The verdict is looked at first: a file that was already complete is a success, although curl
  // reports a stopped transfer.
  if (job->verdict == FileVerdict::AlreadyComplete) {
    outcome.succeeded = true;
  } else if (job->verdict == FileVerdict::Refuse) {
    outcome.error = "HTTP status " + std::to_string(outcome.status);
  } else if (!job->fileError.empty()) {
    outcome.error = job->fileError;
  } else if (code == CURLE_OK) {
    outcome.succeeded = true;
  } else {
    // curl's own text is the more exact one; when it wrote none, the general text for the code
    // serves.
    outcome.error = job->errorText[0] != '\0' ? job->errorText
                                              : curl_easy_strerror(static_cast<CURLcode>(code));
  }
  job->finished = true;
  if (job->cookiesBeingStored > 0) {
    // The callback in Glue::header() tells this outcome once the count reaches 0.
    job->endWaitingForCookies = outcome;
    return;
  }
  Glue::tellEnd(*job, outcome);
}

void CurlHttpClient::cancel(const std::shared_ptr<Job>& job) {
  if (job->finished || job->cancelled) {
    // The outcome may still be waiting for cookies; with the flag set, tellEnd() then stays
    // silent.
    job->cancelled = true;
    return;
  }
  job->cancelled = true;
  if (!job->added) {
    return;  // still waiting for its cookies
  }
  if (insideCurl_ > 0) {
    // The queue holds a reference, so the Job outlives the callback it was cancelled in;
    // collectFinished() releases it.
    cancelledInCallback_.push_back(job);
    return;
  }
  release(job);
}

void CurlHttpClient::release(const std::shared_ptr<Job>& job) {
  job->stopIdleTimer();
  if (job->added) {
    curl_multi_remove_handle(static_cast<CURLM*>(multi_), job->easy);
    job->added = false;
  }
  running_.erase(job->easy);
}

// Callers share one client and with it curl's pool of open connections; it is created on the first
// call.
HttpClient& engineHttpClient() {
  // Lives as long as the process: transfers may end at any time before.
  static auto* client = new CurlHttpClient(g_main_context_default());
  return *client;
}

}  // namespace corvane::net
