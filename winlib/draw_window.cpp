// A framed window with an optional shadow, drawn in one write of the screen.
#include "winlib/library_state.h"
#include "winlib/screen_cells.h"
#include "winlib/window_manager.h"

namespace winlib {

namespace {

struct FrameChars {
  std::uint8_t top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};

FrameChars frame_chars(std::int16_t style, std::int16_t frame_char) {
  switch (style) {
    case 1: return {0xDA, 0xBF, 0xC0, 0xD9, 0xC4, 0xB3};  // single
    case 2: return {0xC9, 0xBB, 0xC8, 0xBC, 0xCD, 0xBA};  // double
    case 3: return {0xD6, 0xB7, 0xD3, 0xBD, 0xC4, 0xBA};  // double sides
    case 4: return {0xD5, 0xB8, 0xD4, 0xBE, 0xCD, 0xB3};  // double top and bottom
    case 5: {
      const auto c = static_cast<std::uint8_t>(frame_char);
      return {c, c, c, c, c, c};
    }
    default: return {0, 0, 0, 0, 0, 0};  // shows as a borderless window
  }
}

bool inside(int x, int y, const WindowParams& p) {
  return x >= p.left && x <= p.right && y >= p.top && y <= p.bottom;
}

// The shadow is the window rectangle moved by (dx, dy); its cells that the
// window does not cover take the shadow colours and keep their characters.
void draw_shadow(ScreenBuffer& image, const WindowParams& p) {
  const int width = p.shadow_kind == 1 ? 2 : 1;
  const int position = p.shadow_position >= 1 && p.shadow_position <= 4 ? p.shadow_position : 1;
  const int dy = position == 1 || position == 3 ? 1 : -1;
  const int dx = position == 1 || position == 2 ? -width : width;
  const auto attr =
      static_cast<std::uint8_t>(p.shadow_background * 16 + p.shadow_foreground);
  for (int y = first_row(p.top + dy); y <= last_row(p.bottom + dy); ++y) {
    for (int x = first_column(p.left + dx); x <= last_column(p.right + dx); ++x) {
      if (!inside(x, y, p)) set_cell_attr(image, x, y, attr);
    }
  }
}

}  // namespace

std::int16_t draw_window(std::int16_t left, std::int16_t top, std::int16_t right,
                         std::int16_t bottom, std::int16_t frame_style, std::int16_t shadow_kind,
                         std::int16_t foreground, std::int16_t background,
                         std::int16_t shadow_position, std::int16_t shadow_foreground,
                         std::int16_t shadow_background, std::int16_t frame_char,
                         std::int16_t fill_char) {
  LibraryState& s = library();
  WindowParams p = s.window.current();
  p.left = left;
  p.top = top;
  p.right = right;
  p.bottom = bottom;
  p.frame_style = frame_style;
  p.shadow_kind = shadow_kind;
  p.foreground = foreground;
  p.background = background;
  p.shadow_position = shadow_position;
  p.shadow_foreground = shadow_foreground;
  p.shadow_background = shadow_background;
  p.frame_char = frame_char;
  p.fill_char = fill_char;
  s.window.set_current(p);
  if (!s.work_image) return 0;  // stopped: nowhere to compose

  ScreenBuffer& image = *s.work_image;
  platform::console().capture(image);
  select_text_window(p);

  const FrameChars f = frame_chars(frame_style, frame_char);
  const std::uint8_t attr = p.attribute();
  const auto fill = static_cast<std::uint8_t>(fill_char);
  for (int pass = 0; pass < 2; ++pass) {
    const int y = pass == 0 ? top : bottom;
    set_cell(image, left, y, pass == 0 ? f.top_left : f.bottom_left, attr);
    for (int x = first_column(left + 1); x <= last_column(right - 1); ++x) {
      set_cell(image, x, y, f.horizontal, attr);
    }
    set_cell(image, right, y, pass == 0 ? f.top_right : f.bottom_right, attr);
  }
  for (int y = first_row(top + 1); y <= last_row(bottom - 1); ++y) {
    set_cell(image, left, y, f.vertical, attr);
    set_cell(image, right, y, f.vertical, attr);
    for (int x = first_column(left + 1); x <= last_column(right - 1); ++x) {
      set_cell(image, x, y, fill, attr);
    }
  }
  if (shadow_kind == 1 || shadow_kind == 2) draw_shadow(image, p);

  platform::console().restore(image);
  return 0;
}

}  // namespace winlib
