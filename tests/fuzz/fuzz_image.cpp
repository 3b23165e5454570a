// Image files loaded into a picture object: what is accepted is a sound
// graphic, and the object's record carries it through a picture file
// unchanged.
#include "FuzzSupport.h"

#include "config/ui/ImageEditor.h"
#include "pictures/PictureFile.h"

using namespace scada;

extern "C" int LLVMFuzzerInitialize(int *argc, char ***argv)
{
    fuzz::Init(argc, argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::optional<Graphic> g = GraphicFromFileBytes(fuzz::Bytes(data, size));
    if (!g)
        return 0;
    fuzz::Expect(g->isValid(), "an accepted image is not a valid graphic");
    PictureDocument doc;
    doc.AddAs<TfrPictureView>(gtPicture)->Picture = *g;
    QStringList errors;
    const PictureDocument back = ReadPicture(WritePicture(doc), &errors);
    fuzz::Expect(errors.isEmpty() && back.Objects.size() == 1, "a picture with an accepted image does not read back");
    fuzz::Expect(static_cast<const TfrPictureView &>(*back.Objects[0]).Picture == *g,
                 "an accepted image changes through a picture file");
    return 0;
}
