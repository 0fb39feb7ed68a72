#pragma once

#include <functional>

namespace corvane {

namespace platform {
class Platform;
}

// Asks the user whether to quit the application: "退出" runs `quit`,
// "取消" only closes the question. Nothing is asked when the platform has no
// alerts or there is no way to quit.
void askToQuitApplication(platform::Platform& platform, const std::function<void()>& quit);

}  // namespace corvane
