#pragma once

#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace corvane {

class VAzazuzoView;

// What keeps the main widget from starting. Each problem is told on the
// terminal; a development run also shows them in the window in place of a
// white page. When the widget's files change (run --watch) the folder is
// checked again, and the start page comes back once nothing is wrong.
class StartProblems {
 public:
  enum class Window { Untouched, ShowsProblems };

  StartProblems(std::filesystem::path widgetFolder, Window window, std::ostream& terminal);

  // Checks the folder before the widget starts.
  void checkFolder();
  // The start page could not be loaded.
  void startPageFailed(const std::string& url, const std::string& message);
  // The start page is in front now, or has failed to get there.
  void startPageShown(VAzazuzoView& page);
  // A file of the widget changed: reloads the page in front, or, while
  // something is wrong, checks the folder again first.
  void filesChanged(VAzazuzoView& page);

  const std::vector<std::string>& problems() const { return problems_; }

 private:
  void tell();
  void show(VAzazuzoView& page);

  std::filesystem::path widgetFolder_;
  Window window_;
  std::ostream& terminal_;
  std::vector<std::string> problems_;
  bool startPageShown_ = false;
  // The start page's address when it failed, the page the error page
  // replaced, and whether the error page is in front.
  std::string failedStartUrl_;
  std::string returnUrl_;
  bool showingProblems_ = false;
};

}  // namespace corvane
