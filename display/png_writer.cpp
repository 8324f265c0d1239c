/*
 * Converts the canvas's palette indices to packed 8-bit RGB and encodes them with libpng's
 * simplified API in memory, so the file itself goes through write_file. read_png_rgb goes the
 * other way: libpng converts any PNG to RGB, and each pixel is packed into 0xRRGGBB. Both report
 * failures through set_err, which leaves err untouched when it is null.
 */
#include "display/png_writer.hpp"

#include <png.h>

#include <cstring>

#include "core/file_writer.hpp"

namespace torve {

namespace {

void set_err(std::string* err, std::string message) {
  if (err) *err = std::move(message);
}

}  // namespace

std::string libpng_version() { return png_get_libpng_ver(nullptr); }

bool write_png(const std::string& path, const Canvas& canvas, std::string* err) {
  const int w = canvas.width(), h = canvas.height();
  std::vector<uint8_t> rgb(static_cast<size_t>(w) * h * 3);
  const std::vector<uint8_t>& px = canvas.pixels();
  for (size_t i = 0; i < px.size(); ++i) {
    // When kPaletteSize is a power of two, the mask wraps the index into the palette; with 16
    // entries, for example, index 18 reads entry 2.
    const uint32_t c = kPalette[px[i] & (kPaletteSize - 1)];
    // Each palette entry is taken as 0xRRGGBB, so the shifts yield red, green and blue in the
    // order PNG_FORMAT_RGB expects.
    rgb[3 * i] = static_cast<uint8_t>(c >> 16);
    rgb[3 * i + 1] = static_cast<uint8_t>(c >> 8);
    rgb[3 * i + 2] = static_cast<uint8_t>(c);
  }
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(w);
  image.height = static_cast<png_uint_32>(h);
  image.format = PNG_FORMAT_RGB;
  // Encoded in memory, then written through the program's one file writer.
  png_alloc_size_t size = 0;
  // This first pass only measures the output: libpng puts the number of bytes the encoded picture
  // needs into size, and w * 3 is the stride of a packed RGB row.
  if (!png_image_write_get_memory_size(image, size, 0, rgb.data(), w * 3, nullptr)) {
    std::string why = image.message[0] ? image.message : "cannot encode the picture";
    png_image_free(&image);
    set_err(err, "cannot write " + path + ": " + why);
    return false;
  }
  std::string bytes(size, '\0');
  if (!png_image_write_to_memory(&image, bytes.data(), &size, 0, rgb.data(), w * 3, nullptr)) {
    std::string why = image.message[0] ? image.message : "cannot encode the picture";
    png_image_free(&image);
    set_err(err, "cannot write " + path + ": " + why);
    return false;
  }
  // The encoded picture may be smaller than the size measured, so the string is trimmed to the
  // size libpng reports after writing.
  bytes.resize(size);
  std::string why;
  if (!write_file(path, bytes, &why)) {
    set_err(err, "cannot write " + path + ": " + why);
    return false;
  }
  return true;
}

bool read_png_rgb(const std::string& path, int* w, int* h, std::vector<uint32_t>* rgb,
                  std::string* err) {
  png_image image;
  std::memset(&image, 0, sizeof image);
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) {
    set_err(err, "cannot read " + path + ": " + image.message);
    png_image_free(&image);
    return false;
  }
  // Setting the format after the header is read asks libpng to convert whatever the file holds,
  // such as grey or palette pixels, to three bytes per pixel.
  image.format = PNG_FORMAT_RGB;
  std::vector<uint8_t> buf(PNG_IMAGE_SIZE(image));
  if (!png_image_finish_read(&image, nullptr, buf.data(), 0, nullptr)) {
    set_err(err, "cannot read " + path + ": " + image.message);
    png_image_free(&image);
    return false;
  }
  *w = static_cast<int>(image.width);
  *h = static_cast<int>(image.height);
  // A row stride of 0 means packed rows, so buf has no padding and pixel i starts at byte 3 * i.
  rgb->resize(static_cast<size_t>(*w) * *h);
  for (size_t i = 0; i < rgb->size(); ++i)
    (*rgb)[i] = (uint32_t{buf[3 * i]} << 16) | (uint32_t{buf[3 * i + 1]} << 8) | buf[3 * i + 2];
  return true;
}

}  // namespace torve
