// Disk images and archives of a folder, made at test time with the tools
// users make them with: a FAT floppy (mkfs.fat and mcopy), an ISO 9660 CD
// image (xorriso, with Joliet and Rock Ridge names) and a zip archive (zip).
#pragma once

#include <filesystem>
#include <string>

namespace testing_support {

enum class ImageKind { fat, iso, zip };

// Writes an image of kind of everything in folder to image, with the label
// (FAT and ISO only). Fails the test and returns false when a tool fails.
bool make_image(ImageKind kind, const std::filesystem::path& folder,
                const std::filesystem::path& image, const std::string& label = "TESTDISK",
                int fat_kib = 1440);

const char* image_kind_name(ImageKind kind);

}  // namespace testing_support
