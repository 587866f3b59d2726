// Image decoding through stb_image. See ImageIo.h.
#include "kit/gl/ImageIo.h"

#include "kit/gl/Exception.h"

#define STB_IMAGE_IMPLEMENTATION
#define STBI_FAILURE_USERMSG
#include <stb/stb_image.h>

#include <limits>

namespace kit {

ImageSourceRef loadImage(const std::string& path) {
    return loadImage(loadFile(path));
}

ImageSourceRef loadImage(const DataSourceRef& source) {
    const std::string& bytes = source->getBuffer();
    if (bytes.size() > static_cast<size_t>(std::numeric_limits<int>::max()))
        throw Exception("cannot decode image \"" + source->getFilePath() + "\": file too large");
    int width = 0, height = 0, channels = 0;
    stbi_uc* data = stbi_load_from_memory(reinterpret_cast<const stbi_uc*>(bytes.data()),
                                          static_cast<int>(bytes.size()), &width, &height, &channels, 4);
    if (data == nullptr)
        throw Exception("cannot decode image \"" + source->getFilePath() + "\": " + stbi_failure_reason());
    std::vector<uint8_t> pixels(data, data + static_cast<size_t>(width) * height * 4);
    stbi_image_free(data);
    return std::make_shared<ImageSource>(source->getFilePath(), width, height, std::move(pixels));
}

} // namespace kit
