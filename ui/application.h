#pragma once

namespace tarnwick::ui {

// The program's identity: the names its settings are kept under and the
// desktop entry through which the task bar names it "HD DVD Tarnwick".
// Call once, after the application object exists.
void setUpApplication();

}  // namespace tarnwick::ui
