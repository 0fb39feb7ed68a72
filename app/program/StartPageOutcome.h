#pragma once

namespace corvane::program {

// Whether the run showed its start page: a run that ends on --quit-after
// without it failed, and says so, since a script or a widget's CI waiting on
// it must not read success. Only the main widget's start page counts: it is
// shown once it loaded and its zodOnload was called, and only its own
// failure fails the run, not that of a page another window or widget loads.
class StartPageOutcome {
 public:
  void loaded() {
    if (!failed_) {
      loaded_ = true;
    }
  }
  void failed() {
    if (!loaded_) {
      failed_ = true;
    }
  }
  bool wasLoaded() const { return loaded_; }
  // Says what went wrong, if anything; false when the run failed.
  bool finish() const;

 private:
  bool loaded_ = false;
  bool failed_ = false;
};

}  // namespace corvane::program
