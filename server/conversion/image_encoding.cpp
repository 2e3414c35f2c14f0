/*
 * Turns images into file bytes held in memory, through Qt's writer for a named format or through
 * libpng for fast PNG. Both give an empty array on failure, never a partial file.
 */
#include "conversion/image_encoding.h"

#include <QBuffer>
#include <png.h>

namespace velmo::server::conversion {

namespace {

// The io pointer is the byte array registered with png_set_write_fn, so that array must outlive
// the writing.
void appendPngBytes(png_structp png, png_bytep data, png_size_t length)
{
    static_cast<QByteArray *>(png_get_io_ptr(png))->append(reinterpret_cast<const char *>(data), qsizetype(length));
}

// Given a null flush callback, libpng's usual build falls back to its stdio one, which would take
// the byte array for a FILE.
void flushPngBytes(png_structp) {}


} // namespace

QByteArray encode(const QImage &image, const char *format, int quality)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    if (!image.save(&buffer, format, quality))
        return {};
    return bytes;
}

QByteArray encodePng(const QImage &image)
{
    if (image.isNull())
        return {};
    // Three bytes a pixel match the 8-bit RGB header; at width 5 libpng reads 15 bytes and ignores
    // the scan line's padding to 16.
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888); // pages are opaque: no alpha
    QByteArray bytes;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_write_struct(&png, nullptr);
        return {};
    }
    // libpng reports errors by longjmp: nothing with a destructor is created between here and the end.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_write_struct(&png, &info);
        return {};
    }
    png_set_write_fn(png, &bytes, appendPngBytes, flushPngBytes);
    png_set_IHDR(png, info, png_uint_32(rgb.width()), png_uint_32(rgb.height()), 8, PNG_COLOR_TYPE_RGB,
                 PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    // Up stores each row's difference from the one above, so repeated rows become zeros that even
    // level 1 packs well.
    png_set_filter(png, PNG_FILTER_TYPE_BASE, PNG_FILTER_UP);
    png_set_compression_level(png, 1);
    png_write_info(png, info);
    for (int y = 0; y < rgb.height(); ++y)
        png_write_row(png, rgb.constScanLine(y));
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return bytes;
}

} // namespace velmo::server::conversion
