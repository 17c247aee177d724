// quarvel-modelgen <listing> <data folder>: writes every model of the listing to <data folder>/models/
// and every image to <data folder>/textures/. Nothing is written when the listing has a fault.
#include "engine/scene/ModelLibWriter.h"
#include "tools/modelgen/ModelListing.h"

#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>

namespace {

bool writeBytes(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // A failed open leaves the stream in a failed state and turns the write into a no-op, so this
    // one test catches both cases.
    if (out)
        return true;
    std::cerr << "quarvel-modelgen: cannot write " << path.string() << "\n";
    return false;
}

} // namespace

int main(int argc, char** argv)
{
    // Wrong usage exits with 2, while failures in reading, parsing or writing exit with 1, so a
    // calling script can tell them apart.
    if (argc != 3) {
        std::cerr << "usage: quarvel-modelgen <listing> <data folder>\n";
        return 2;
    }
    std::ifstream in(argv[1], std::ios::binary);
    if (!in) {
        std::cerr << "quarvel-modelgen: cannot read " << argv[1] << "\n";
        return 1;
    }
    const std::string text{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    std::string error;
    const std::optional<tools::ModelListing> listing = tools::ModelListing::parse(text, error);
    if (!listing) {
        std::cerr << argv[1] << ": " << error << "\n";
        return 1;
    }
    const std::filesystem::path models = std::filesystem::path(argv[2]) / "models";
    const std::filesystem::path textures = std::filesystem::path(argv[2]) / "textures";
    // A folder that already exists is no error, and one that could not be made shows up as a
    // failed write below, so the code is not looked at.
    std::error_code ignored;
    std::filesystem::create_directories(models, ignored);
    std::filesystem::create_directories(textures, ignored);
    bool written = true;
    for (const tamsic::scene::ModelData& model : listing->getModels())
        written = writeBytes(models / model.name, tamsic::scene::writeModelLib(model)) && written;
    for (const tools::TextureRecipe& image : listing->getImages())
        written = writeBytes(textures / image.file(), image.writeDds()) && written;
    std::cout << "wrote " << listing->getModels().size() << " models and " << listing->getImages().size()
              << " textures\n";
    return written ? 0 : 1;
}
