/*
 * Turns the recorded load state into the run's verdict: a loaded page passes silently, anything
 * else prints one reason and fails.
 */
#include "app/program/StartPageOutcome.h"

#include <iostream>

namespace corvane::program {

bool StartPageOutcome::finish() const {
  if (loaded_) {
    return true;
  }
  std::cerr << (failed_ ? "corvane: the start page could not be loaded"
                        : "corvane: the start page was not shown before the engine ended")
            << std::endl;
  return false;
}

}  // namespace corvane::program
