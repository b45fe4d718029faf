#include "tests/support/disk_images.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/run_program.h"

namespace testing_support {

namespace fs = std::filesystem;

namespace {

bool ran(const std::string& program, const std::vector<std::string>& args, const fs::path& dir) {
  const auto run = run_program(program, args, dir, {{"MTOOLS_SKIP_CHECK", "1"}}, "", 120);
  EXPECT_EQ(run.status, 0) << program << ": " << run.output;
  return run.status == 0;
}

}  // namespace

const char* image_kind_name(ImageKind kind) {
  switch (kind) {
    case ImageKind::fat: return "FAT";
    case ImageKind::iso: return "ISO 9660";
    case ImageKind::zip: return "zip";
  }
  return "?";
}

bool make_image(ImageKind kind, const fs::path& folder, const fs::path& image,
                const std::string& label, int fat_kib) {
  const fs::path dir = image.parent_path();
  switch (kind) {
    case ImageKind::fat: {
      if (!ran("/usr/sbin/mkfs.fat",
               {"-C", "-n", label, image.string(), std::to_string(fat_kib)}, dir))
        return false;
      for (const auto& entry : fs::directory_iterator(folder))
        if (!ran("/usr/bin/mcopy", {"-s", "-m", "-i", image.string(), entry.path().string(), "::/"},
                 dir))
          return false;
      return true;
    }
    case ImageKind::iso:
      return ran("/usr/bin/xorriso", {"-as", "mkisofs", "-quiet", "-V", label, "-J", "-R", "-o",
                                      image.string(), folder.string()},
                 dir);
    case ImageKind::zip:
      return ran("/usr/bin/zip", {"-q", "-r", "-X", image.string(), "."}, folder);
  }
  return false;
}

}  // namespace testing_support
