// The window library's state, all in one place: the live and saved window
// states, the current window, the last I/O error, the printer port, the counts
// given to init_window, and the eight buffers init_window allocates.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

namespace winlib {

inline constexpr std::size_t screen_image_size = 4000;
inline constexpr std::size_t window_state_size = 56;
inline constexpr std::size_t swap_slot_size = screen_image_size + window_state_size;  // 4056
inline constexpr std::size_t text_page_size = 2000;
inline constexpr std::size_t print_page_size = 4880;
inline constexpr std::size_t print_page_text = 4800;  // 60 lines of 80 characters
inline constexpr std::size_t path_buffer_size = 256;

using ScreenBuffer = std::array<std::uint8_t, screen_image_size>;
using PrintPage = std::array<char, print_page_size>;
using PageBuffer = std::array<char, text_page_size>;
using PathBuffer = std::array<char, path_buffer_size>;

// The fourteen values that describe one window, in their file order.
struct WindowParams {
  std::int16_t left = 0;
  std::int16_t top = 0;
  std::int16_t right = 0;
  std::int16_t bottom = 0;
  std::int16_t frame_style = 0;
  std::int16_t shadow_kind = 0;
  std::int16_t foreground = 0;
  std::int16_t background = 0;
  std::int16_t shadow_position = 0;
  std::int16_t shadow_foreground = 0;
  std::int16_t shadow_background = 0;
  std::int16_t frame_char = 0;
  std::int16_t fill_char = 0;
  std::int16_t number = 0;
  friend bool operator==(const WindowParams&, const WindowParams&) = default;

  // The window attribute, background x 16 + foreground, unmasked (a
  // background of 8-15 sets the top bit).
  std::uint8_t attribute() const {
    return static_cast<std::uint8_t>(background * 16 + foreground);
  }
};

// A window state as it lies in a swap slot: 28 little-endian 16-bit words,
// the previous window's parameters (words 0-13), then the current one's
// (words 14-27). Kept as bytes so that slot transfers read and write it as is.
struct WindowState {
  std::array<std::uint8_t, window_state_size> bytes{};

  WindowParams previous() const { return params_at(0); }
  WindowParams current() const { return params_at(14); }
  void set_previous(const WindowParams& p) { set_params_at(0, p); }
  void set_current(const WindowParams& p) { set_params_at(14, p); }

  std::int16_t word(std::size_t index) const;
  void set_word(std::size_t index, std::int16_t value);

 private:
  WindowParams params_at(std::size_t first) const;
  void set_params_at(std::size_t first, const WindowParams& p);
};

// Indexes of the swap files in LibraryState::swap_paths and swap_host_paths.
enum SwapFile : std::size_t { win_dat = 0, menutemp_dat = 1, screen_dat = 2 };
inline constexpr std::size_t swap_file_count = 3;

struct LibraryState {
  // Variables: live from program start to its end; init_window and
  // end_window leave the window states and current_window alone.
  WindowState window;       // live window state
  WindowState saved_state;  // kept with saved_image
  std::int16_t current_window = 0;
  std::int16_t io_error = 0;
  std::int16_t printer_port = 0;  // BIOS printer number, printer - 1
  std::int32_t window_slot_count = 0;  // window_slots + 1
  std::int32_t page_count = 0;
  std::int32_t screen_slot_count = 0;  // screen_slots + 1

  // Buffers, in the order init_window allocates them; null when stopped.
  std::unique_ptr<ScreenBuffer> work_image;
  std::unique_ptr<ScreenBuffer> saved_image;
  std::unique_ptr<PrintPage> print_page;
  std::unique_ptr<PageBuffer> page_buffer;
  std::unique_ptr<PathBuffer> directory;
  std::array<std::unique_ptr<PathBuffer>, swap_file_count> swap_paths;  // DOS names
  // The swap folder's lock says that files of the swap names there are a
  // run's of ours (left behind, or the starting program's).
  bool swap_files_ours = false;

  // Host names of the swap files created and registered for deletion at a
  // signal, so that exactly these are unregistered again.
  std::array<std::string, swap_file_count> swap_host_paths;

  // True between a successful allocation of the buffers and end_window.
  bool started() const;
  // Frees the eight buffers, in the order they were allocated; those never
  // allocated are skipped. The start-up's failures and end_window share it.
  void release_buffers();
};

// The one instance of the library's state.
LibraryState& library();

// The DOS name of a swap file ("" when the library is stopped).
const char* swap_path(SwapFile file);
// Is this the DOS path of a swap file this start-up made? Those are opened
// again at each use as the library's own files, never through a link.
bool is_swap_path(const char* dos_path);

}  // namespace winlib
