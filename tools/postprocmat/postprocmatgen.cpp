// Writes the post-processing pass materials as C++ source into the file OUTPUT, from the shader
// text in the folder SHADER-FOLDER (see postprocmatpack.h).
#include "dx9s/dx9samat.h"
#include "postprocmat/postprocmatpack.h"

int main(int argc, char** argv) {
    return Dx9sGeneratorMain(argc, argv, "kv_postprocmatgen",
                             [](const Dx9sReadText& readText, std::string* source, std::string* error) {
                                 std::vector<PostProcMatBlob> blobs;
                                 if (!PostProcMatPack(readText, &blobs, error))
                                     return false;
                                 *source = PostProcMatSource(blobs);
                                 return true;
                             });
}
