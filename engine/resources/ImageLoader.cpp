// The image loader (see ImageLoader.h).
#include "resources/ImageLoader.h"

#include <vector>

#include "core/DpiScale.h"
#include "core/UIText.h"
#include "resources/DibSection.h"
#include "resources/ImageDecoder.h"
#include "resources/ImageVariants.h"
#include "resources/ResourceBytes.h"
#include "resources/ResourceCatalog.h"
#include "resources/ResourceModule.h"
#include "resources/ResourceSource.h"

namespace Lomar {

// Accepts null; deletes the bitmap before the record that holds it.
void destroy_image(ImageRecord* image)
{
    if (!image)
        return;
    if (image->bitmap)
        DeleteObject(image->bitmap);
    delete image;
}

// The pixel count is multiplied in 64 bits, so a huge width * height cannot wrap before the
// kMaxImagePixels check.
ImageRecord* create_image(const unsigned char* rgba, int width, int height, uint32_t mask)
{
    if (!rgba || width <= 0 || height <= 0 || static_cast<int64_t>(width) * height > kMaxImagePixels)
        return nullptr;
    uint32_t* bits = nullptr;
    HBITMAP bitmap = create_dib32(nullptr, width, height, true, &bits);
    if (!bitmap || !bits)
    {
        // If the DIB exists without bits, it is deleted so nothing leaks.
        if (bitmap)
            DeleteObject(bitmap);
        return nullptr;
    }
    ImageRecord* image = new ImageRecord;
    image->bitmap = bitmap;
    image->width = width;
    image->height = height;
    // has_alpha is whatever premultiply_pixels reports while filling the DIB from rgba with mask.
    image->has_alpha = premultiply_pixels(rgba, bits,
                                          static_cast<uint32_t>(width) * height, mask);
    return image;
}

namespace {

// The bytes of one skin file of the resource source, through the catalog's image paths.
bool read_skin_image(const wchar_t* name, DecodedImage* decoded)
{
    CResourceBytes file;
    if (!CResourceSource::read_named_file(name, &file)) return false;
    return decode_image(file.data(), file.size(), decoded);
}

// Case-insensitive check for a ".jpg" or ".jpeg" suffix.
bool ends_with_jpeg(const wchar_t* name)
{
    const CUIString n(name);
    const int length = n.length();
    return length >= 4 && (equals_no_case(static_cast<const wchar_t*>(n) + length - 4, L".jpg") ||
                           (length >= 5 && equals_no_case(static_cast<const wchar_t*>(n) + length - 5, L".jpeg")));
}

// The image for a window at `percent`: the variant of the nearest scale at or above it, brought
// to the exact size by the filter when they differ.
ImageRecord* load_scaled(const wchar_t* path, uint32_t mask, int percent)
{
    // Scales come in the order variant_order gives, and the first image that reads stops the loop.
    // Scale 100 means the plain path; other scales try the named variant, then its JPEG form
    // unless the path is already a JPEG.
    int order[16];
    const int count = variant_order(percent, order);
    DecodedImage decoded;
    int found = 0;
    bool jpeg_variant = false;
    for (int i = 0; i < count && !found; ++i)
    {
        if (order[i] == 100)
        {
            if (read_skin_image(path, &decoded)) found = 100;
            continue;
        }
        if (read_skin_image(variant_name(path, order[i], false), &decoded))
            found = order[i];
        else if (!ends_with_jpeg(path) && read_skin_image(variant_name(path, order[i], true), &decoded))
            found = order[i], jpeg_variant = true;
    }
    if (!found) return nullptr;

    // The base size is dpi::unscale of the decoded size at the found scale. When a JPEG variant
    // was used and the plain image reads, the plain image's size is used instead. The target is
    // that base scaled to percent.
    int base_width = dpi::unscale(decoded.width, found), base_height = dpi::unscale(decoded.height, found);
    DecodedImage base;
    if (jpeg_variant && read_skin_image(path, &base))
        base_width = base.width, base_height = base.height;
    const int width = dpi::scale(base_width, percent), height = dpi::scale(base_height, percent);

    int out_width = decoded.width, out_height = decoded.height;
    std::vector<unsigned char> resampled;
    const bool resize = width != decoded.width || height != decoded.height;
    // The mask colour goes before the filter: blended with its neighbours it would match no more.
    if (resize && mask != 0)
        for (size_t i = 0; i < static_cast<size_t>(decoded.width) * decoded.height * 4; i += 4)
        {
            unsigned char* p = decoded.rgba + i;
            // An RGBA pixel becomes opaque 0xFFRRGGBB. Only fully opaque pixels can match mask,
            // and they are zeroed to transparent before resampling.
            const uint32_t value = 0xFF000000u | (uint32_t(p[0]) << 16) | (uint32_t(p[1]) << 8) | p[2];
            if (p[3] == 255 && value == mask) p[0] = p[1] = p[2] = p[3] = 0;
        }
    unsigned char* pixels = decoded.rgba;
    // If resampling fails, the decoded size and pixels are used as they are.
    if (resize && resample_rgba(decoded.rgba, decoded.width, decoded.height, width, height, &resampled))
        out_width = width, out_height = height, pixels = resampled.data();

    // A JPEG carries no alpha: the shape (round corners, holes) comes from the image itself.
    const size_t bytes = static_cast<size_t>(out_width) * out_height * 4;
    std::vector<unsigned char> shape;
    // base is filled only after a JPEG variant. Its alpha bytes (offset 3) are copied straight
    // when sizes match, or from a resampled copy otherwise; failing both, the variant keeps its
    // own alpha.
    if (base.rgba && base.width == out_width && base.height == out_height)
        for (size_t i = 3; i < bytes; i += 4) pixels[i] = base.rgba[i];
    else if (base.rgba && resample_rgba(base.rgba, base.width, base.height, out_width, out_height, &shape))
        for (size_t i = 3; i < bytes; i += 4) pixels[i] = shape[i];

    return create_image(pixels, out_width, out_height, mask);
}

} // namespace

// Names with a type are looked up in module first. If that misses, a resource id gives null, and
// any other name is read as a whole file up to kMaxNamedFile and decoded at its own size. Untyped
// names go through the catalog's image path and load_scaled, the only route that uses percent.
ImageRecord* load_image(const wchar_t* name, const wchar_t* type, uint32_t mask, HINSTANCE module, int percent)
{
    if (!name)
        return nullptr;
    const unsigned char* data = nullptr;
    uint32_t size = 0;
    CResourceBytes file;
    if (type && *type)
    {
        const void* resource;
        if (CResourceModule::find(module, name, type, &resource, &size))
            data = static_cast<const unsigned char*>(resource);
        else if (is_resource_id(name))
            return nullptr;
    }
    if (!data)
    {
        // A resource id or empty name cannot be a file name.
        if (is_resource_id(name) || !*name)
            return nullptr;
        if (!(type && *type))
        {
            if (const wchar_t* path = CResourceCatalog::instance().image_path(name))
                name = path;
            return load_scaled(name, mask, percent);
        }
        if (read_whole_file(name, CResourceSource::kMaxNamedFile, &file) != RESOURCE_OK)
            return nullptr;
        data = file.data();
        size = file.size();
    }
    DecodedImage decoded;
    if (!decode_image(data, size, &decoded))
        return nullptr;
    return create_image(decoded.rgba, decoded.width, decoded.height, mask);
}

} // namespace Lomar
