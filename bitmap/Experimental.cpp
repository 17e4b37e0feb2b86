// The toolkit's pixel access record: resolving a colour space to its size, reader and writer.
#include <bitmap/Experimental.h>

#include <bitmap/PixelFunctions.h>

namespace BExperimental {

pixel_access::pixel_access(color_space space) : colormap(system_colors())
{
    set_to(space);
}

status_t pixel_access::set_to(color_space space)
{
    const pixel_functions* f = pixel_functions_for(space);
    if (f == nullptr) {
        bytes_per_pixel = 1;
        reader = nullptr;
        writer = nullptr;
        return B_BAD_VALUE;
    }
    bytes_per_pixel = f->bytes_per_pixel;
    reader = f->reader;
    writer = f->writer;
    return B_OK;
}

}  // namespace BExperimental
