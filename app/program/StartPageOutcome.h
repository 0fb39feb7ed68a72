#pragma once

namespace corvane::program {

// Whether the run showed its start page: a run that ends on --quit-after
// without it failed, and says so, since a script or a widget's CI waiting on
// it must not read success.
class StartPageOutcome {
 public:
  void pageFailed() { ++pageFailures_; }
  // The splash gave way. A page that failed before then was the start page
  // itself (the splash gives way either way).
  void shown() {
    shown_ = true;
    failed_ = pageFailures_ > 0;
  }
  bool wasShown() const { return shown_; }
  // Says what went wrong, if anything; false when the run failed.
  bool finish() const;

 private:
  int pageFailures_ = 0;
  bool shown_ = false;
  bool failed_ = false;
};

}  // namespace corvane::program
