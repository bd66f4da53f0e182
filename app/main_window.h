#pragma once
// The main window: SDL2 with an OpenGL 3.3 core context and Dear ImGui, at
// the size and place worked out from the primary monitor.
#include <expected>
#include <memory>
#include <string>

#include "app/neighbours.h"

namespace brusk::app {

inline constexpr float kDesignWidth = 1280, kDesignHeight = 760;
inline constexpr float kDesignMinWidth = 1100, kDesignMinHeight = 680;

// A monitor's work area in pixels and its horizontal DPI (0 when the
// display does not tell; 96 is assumed then).
struct WorkArea {
  float left = 0, top = 0, right = 0, bottom = 0;
  float dpi = 0;
};

// Size and place from the work area (nothing when it is unusable).
StartGeometry geometry_from_work_area(const WorkArea& area);

// What the window is opened with.
struct WindowPlan {
  float width = kDesignWidth, height = kDesignHeight;
  float min_width = kDesignMinWidth, min_height = kDesignMinHeight;
  bool centred = true;
  float x = 0, y = 0;
  StartGeometry geometry;
};
// A screenshot run takes "-size"/"-at"; any other run the monitor's area
// (`area` nothing when it could not be read).
WindowPlan plan_window(const LaunchOptions& options, const std::optional<WorkArea>& area);

// Opens the window and runs its loop until it closes; gives the exit code
// the window ended with. The error is the full text for the fatal message
// box.
std::expected<int, std::string> open_main_window(const LaunchOptions& options, std::shared_ptr<PassHost> pass_host,
                                                  Neighbours& neighbours);

}  // namespace brusk::app
