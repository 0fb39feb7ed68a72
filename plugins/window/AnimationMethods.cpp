// zodWindow's transform animations of the calling view: described step by
// step, then run on the view.
#include "browser/BAnimitionTransform.h"
#include "browser/VAzazuzoView.h"
#include "browser/VAzazuzoViewAnimition.h"
#include "plugins/window/EUExWindow.h"
#include "plugins/window/WindowArguments.h"

namespace corvane {

using window_args::number;
using window_args::real;

// Starts a new description. An object left from an earlier animation is cleaned and used again;
// until the first call there is none, and the setters, transforms and commit below do nothing.
void EUExWindow::beginAnimition(const std::vector<std::string>&) {
  if (meBrwAnimi) {
    meBrwAnimi->clean();
  } else {
    meBrwAnimi = std::make_unique<VAzazuzoViewAnimition>();
  }
}

void EUExWindow::setAnimitionDelay(const std::vector<std::string>& args) {
  if (meBrwAnimi) {
    // The page gives milliseconds and the animation holds seconds: 250 becomes 0.25. The duration
    // is converted the same way.
    meBrwAnimi->mDelay = real(arg(args, 0)) / 1000.0;
  }
}

void EUExWindow::setAnimitionDuration(const std::vector<std::string>& args) {
  if (meBrwAnimi) {
    meBrwAnimi->mDuration = real(arg(args, 0)) / 1000.0;
  }
}

void EUExWindow::setAnimitionCurve(const std::vector<std::string>& args) {
  if (meBrwAnimi) {
    meBrwAnimi->mCurve = number(arg(args, 0));
  }
}

void EUExWindow::setAnimitionRepeatCount(const std::vector<std::string>& args) {
  if (meBrwAnimi) {
    // Read as a real number, so a fraction such as 1.5 is not cut here.
    meBrwAnimi->mRepeatCount = real(arg(args, 0));
  }
}

void EUExWindow::setAnimitionAutoReverse(const std::vector<std::string>& args) {
  if (meBrwAnimi) {
    meBrwAnimi->mAutoReverse = number(arg(args, 0)) != 0;
  }
}

void EUExWindow::makeTranslation(const std::vector<std::string>& args) {
  if (meBrwAnimi) {
    // Each make call adds one more transform to the description instead of replacing the last.
    meBrwAnimi->addTransform(BAnimitionTransform::translation(
        real(arg(args, 0)), real(arg(args, 1)), real(arg(args, 2))));
  }
}

void EUExWindow::makeScale(const std::vector<std::string>& args) {
  if (meBrwAnimi) {
    meBrwAnimi->addTransform(
        BAnimitionTransform::scale(real(arg(args, 0)), real(arg(args, 1)), real(arg(args, 2))));
  }
}

void EUExWindow::makeRotate(const std::vector<std::string>& args) {
  if (meBrwAnimi) {
    meBrwAnimi->addTransform(BAnimitionTransform::rotation(real(arg(args, 0)), real(arg(args, 1)),
                                                           real(arg(args, 2)), real(arg(args, 3))));
  }
}

// Runs the description on the calling view. The object is not released here, so beginAnimition
// must come before the next description to clear the old steps.
void EUExWindow::commitAnimition(const std::vector<std::string>&) {
  VAzazuzoView* view = callingView();
  if (meBrwAnimi && view != nullptr) {
    meBrwAnimi->doAnimition(*view);
  }
}

}  // namespace corvane
