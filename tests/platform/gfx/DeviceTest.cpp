/*
 * Exercises the graphics device and what is made from it: image headers and textures, shader
 * effects, buffers, state blocks, render targets and sprites. Image files are built byte by byte
 * in memory, so a test controls exactly what a header claims and how many bytes stand behind it.
 * The device keeps records of its draws and clears, and the tests read these back instead of
 * looking at pixels. Much of the checking concerns order: lock before unlock, begin before draw, a
 * scene around the draws, and a refusal when the order is broken.
 */
#include "support/HostileImages.h"

#include "platform/gfx/Device.h"
#include "platform/gfx/ShaderEffect.h"
#include "platform/gfx/GpuBuffer.h"
#include "platform/gfx/GpuTexture.h"
#include "platform/gfx/ImageFile.h"
#include "platform/gfx/Sprite.h"
#include "platform/gfx/StateBlock.h"
#include "platform/gfx/Surface.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace platform::gfx {
namespace {

// Gives each test a device of its own, so settings, records and resource counts don't carry over.
// The depth surface is created with it, which lets a later test take it away and see the
// difference.
std::shared_ptr<Device> makeDevice()
{
    DeviceSettings settings;
    settings.presentParameters.windowed = true;
    settings.presentParameters.backBufferWidth = 640;
    settings.presentParameters.backBufferHeight = 480;
    settings.presentParameters.enableAutoDepthStencil = true;
    settings.presentParameters.autoDepthStencilFormat = Format::D24S8;
    return std::make_shared<Device>(1, settings, DeviceCaps{});
}

// Writes the lowest byte first, as DDS and BMP store their numbers: 640, which is 0x0280, becomes
// 80 02 00 00. It overwrites in place and doesn't check bounds, so the vector must already reach
// at + 4.
void putLe32(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint32_t value)
{
    for (std::size_t i = 0; i < 4; ++i)
        bytes[at + i] = static_cast<std::uint8_t>(value >> (8 * i));
}

// A whole uncompressed DDS file of 32 bits a pixel: the header and the top level of each face.
std::vector<std::uint8_t> makeDds(std::uint32_t width, std::uint32_t height, std::uint32_t mips, bool cube)
{
    // 128 bytes are the four of the magic word and the 124 of the header, whose own size goes to
    // offset 4. Fields that aren't set below stay zero.
    std::vector<std::uint8_t> bytes(128, 0);
    std::memcpy(bytes.data(), "DDS ", 4);
    putLe32(bytes, 4, 124);
    putLe32(bytes, 12, height);
    putLe32(bytes, 16, width);
    putLe32(bytes, 28, mips);
    putLe32(bytes, 76, 32);
    putLe32(bytes, 88, 32);
    // 0xFE00 combines the cube map flag with the flags of its six faces; zero means a flat
    // texture.
    putLe32(bytes, 112, cube ? 0xFE00 : 0);
    // The width is widened first so that the product is computed in size_t. A flat 64 by 32 image
    // gets 8192 bytes and a cube six times its face. The mip count doesn't add anything, so a
    // header may announce levels whose bytes aren't there.
    bytes.resize(bytes.size() + std::size_t{width} * height * 4 * (cube ? 6 : 1), 0x7F);
    return bytes;
}

// Takes a std::string because the headers contain zero bytes; the callers pass the length
// explicitly, or the literal would end at its first zero.
std::vector<std::uint8_t> bytesOf(const std::string& text) { return {text.begin(), text.end()}; }

TEST(ImageFileTest, HeadersGiveTheSizeOfEachKnownFormat)
{
    // A grey PNG of one bit a pixel.
    const std::vector<std::uint8_t> png = bytesOf(std::string("\x89PNG\r\n\x1a\n\0\0\0\x0dIHDR\0\0\x01\0\0\0\0\x40\x01\0", 26));
    // One small segment has to be skipped before the frame header is reached. The frame stores
    // height before width, both with the high byte first: 0x0030 is 48 and 0x0020 is 32.
    const std::vector<std::uint8_t> jpeg = bytesOf(
        std::string("\xFF\xD8\xFF\xE0\0\x04xx\xFF\xC0\0\x11\x08\0\x30\0\x20", 18));
    // 24 bits a pixel: rows of 36 bytes.
    std::vector<std::uint8_t> bmp(54 + 36 * 34, 0);
    bmp[0] = 'B';
    bmp[1] = 'M';
    putLe32(bmp, 18, 12);
    // A negative height marks rows stored from the top; the size reported must still be the
    // positive 34.
    putLe32(bmp, 22, static_cast<std::uint32_t>(-34)); // stored top-down
    bmp[28] = 24;
    // The GIF size follows the signature as two 16-bit numbers, low byte first: 5 wide and 7 high.
    const std::vector<std::uint8_t> gif = bytesOf(std::string("GIF89a\x05\0\x07\0", 10));

    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        std::uint32_t width;
        std::uint32_t height;
    };
    // The DDS case announces seven levels, the full chain from 64 down to 1, but carries only the
    // first. Reading its size has to succeed all the same.
    const Case cases[] = {
        {"dds", makeDds(64, 32, 7, false), 64, 32},
        {"png", png, 256, 64},
        {"jpeg", jpeg, 32, 48},
        {"bmp", bmp, 12, 34},
        {"gif", gif, 5, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ImageInfo info;
        ASSERT_EQ(readImageInfo(c.bytes.data(), c.bytes.size(), info), Result::Ok);
        EXPECT_EQ(info.width, c.width);
        EXPECT_EQ(info.height, c.height);
    }
}

TEST(ImageFileTest, UnknownShortOrImpossibleImagesAreInvalidData)
{
    // A 4 by 4 image has at most three levels, 4, 2 and 1, so nine can't be true.
    const std::vector<std::uint8_t> tooManyMips = makeDds(4, 4, 9, false);
    // The 1.6 million bytes this size needs are really there, so the refusal is due to the width
    // itself and not to missing data.
    const std::vector<std::uint8_t> huge = makeDds(100000, 4, 0, false);
    std::vector<std::uint8_t> cut = makeDds(4, 4, 0, false);
    // 100 bytes are fewer than the 128 of the magic word and header.
    cut.resize(100);
    const std::vector<std::uint8_t> cutShort = cut;
    // The data ends after a segment marker, before any frame header that would state a size.
    const std::vector<std::uint8_t> jpegWithoutFrame = bytesOf(std::string("\xFF\xD8\xFF\xE0\0\x02", 6));
    const std::vector<std::uint8_t> text = bytesOf("hello, world");
    for (const auto* bytes : {&tooManyMips, &huge, &cutShort, &jpegWithoutFrame, &text}) {
        ImageInfo info;
        EXPECT_EQ(readImageInfo(bytes->data(), bytes->size(), info), Result::InvalidData);
    }
}

// A header stating more pixels than the file's bytes can hold is refused before anything is made, with
// a reason that names the format and the size: tiny files of every format the loader reads.
TEST(ImageFileTest, SizesTheFileCannotHoldAreRefusedWithTheReason)
{
    const std::shared_ptr<Device> device = makeDevice();
    for (const testsupport::HostileImage& image : testsupport::hostileImages()) {
        SCOPED_TRACE(image.name);
        ImageInfo info;
        std::string problem;
        EXPECT_EQ(readImageInfo(image.bytes.data(), image.bytes.size(), info, problem), Result::InvalidData);
        // The reason has to contain the actual number of bytes, which shows that it was made for
        // this file.
        EXPECT_NE(problem.find(std::to_string(image.bytes.size()) + " bytes cannot hold"), std::string::npos) << problem;
        std::shared_ptr<GpuTexture> texture;
        // Cleared so that the check after the texture is made can't pass on the message left by
        // readImageInfo.
        problem.clear();
        // The cube file needs the cube loader: the flat one refuses such files for their kind, and
        // the size check would not be what is tested.
        const bool cube = std::string(image.name) == "cube dds";
        const Result made = cube ? createCubeTextureFromFileInMemory(*device, image.bytes.data(), image.bytes.size(), texture, problem)
                                 : createTextureFromFileInMemory(*device, image.bytes.data(), image.bytes.size(), texture, problem);
        EXPECT_EQ(made, Result::InvalidData);
        EXPECT_NE(problem.find("cannot hold"), std::string::npos) << problem;
        EXPECT_FALSE(texture);
    }
    // The same headers with the bytes behind them are fine.
    const std::vector<std::uint8_t> whole = makeDds(64, 64, 0, true);
    ImageInfo info;
    EXPECT_EQ(readImageInfo(whole.data(), whole.size(), info), Result::Ok);
    // The whole file is 128 + 64 * 64 * 4 * 6 = 98432 bytes. Taking away a single one must be
    // enough for a refusal, so the comparison is exact.
    std::vector<std::uint8_t> cut = whole;
    cut.pop_back();
    EXPECT_EQ(readImageInfo(cut.data(), cut.size(), info), Result::InvalidData);
}

TEST(ImageFileTest, CubeAndFlatTexturesOnlyFromTheirKindOfFile)
{
    const std::shared_ptr<Device> device = makeDevice();
    const std::vector<std::uint8_t> flat = makeDds(16, 16, 0, false);
    const std::vector<std::uint8_t> cube = makeDds(16, 16, 0, true);
    std::shared_ptr<GpuTexture> texture;
    std::string problem;

    ASSERT_EQ(createTextureFromFileInMemory(*device, flat.data(), flat.size(), texture, problem), Result::Ok);
    EXPECT_EQ(texture->kind(), GpuTexture::Kind::Texture2D);
    // The header's mip count is 0 and the file holds only the 16 by 16 level, yet the texture gets
    // the full chain.
    EXPECT_EQ(texture->levelCount(), 5u); // 16, 8, 4, 2, 1
    EXPECT_EQ(createCubeTextureFromFileInMemory(*device, flat.data(), flat.size(), texture, problem), Result::InvalidData);

    ASSERT_EQ(createCubeTextureFromFileInMemory(*device, cube.data(), cube.size(), texture, problem), Result::Ok);
    EXPECT_EQ(texture->kind(), GpuTexture::Kind::Cube);
    EXPECT_EQ(createTextureFromFileInMemory(*device, cube.data(), cube.size(), texture, problem), Result::InvalidData);
}

TEST(ImageFileTest, APictureMadeInMemoryFillsATextureOfItsOwnSizeOnly)
{
    const std::shared_ptr<Device> device = makeDevice();
    Image image;
    image.width = 8;
    image.height = 4;
    // Four bytes a pixel make 128 for 8 by 4; the size of this vector has to agree with width and
    // height.
    image.rgba.assign(8 * 4 * 4, 0x80);
    std::shared_ptr<GpuTexture> texture;
    ASSERT_EQ(createTextureFromImage(*device, image, texture), Result::Ok);
    SurfaceDesc desc;
    ASSERT_EQ(texture->getLevelDesc(0, desc), Result::Ok);
    EXPECT_EQ(desc.width, 8u);
    EXPECT_EQ(desc.height, 4u);
    // A picture made in memory gets just its one level, unlike the DDS file above.
    EXPECT_EQ(texture->levelCount(), 1u);

    // Pixels that do not match the texture, or fewer bytes than the size says, never reach it.
    Image wider = image;
    // This image is consistent in itself, with 16 * 4 * 4 = 256 bytes, and is wrong only for the 8
    // by 4 texture. The other copy has the right size stated but is one byte short, so the two
    // cases test separate conditions.
    wider.width = 16;
    wider.rgba.resize(16 * 4 * 4);
    Image cut = image;
    cut.rgba.pop_back();
    for (const Image* wrong : {&wider, &cut})
        EXPECT_EQ(device->loadPixels(*texture, *wrong), Result::InvalidCall);
    // The refusals must not leave the texture unusable: the matching picture still loads.
    EXPECT_EQ(device->loadPixels(*texture, image), Result::Ok);
}

TEST(ShaderEffectTest, PassesOfTheFirstTechniqueAreCountedAndBrokenTextIsRefused)
{
    const std::shared_ptr<Device> device = makeDevice();
    // The words technique and pass also appear in comments, where they must not count. The
    // techniques have two and three passes, so a result of 3 or 5 would mean that the wrong one,
    // or both, were counted.
    const std::string text = "float4x4 matWorld; // technique in a comment\n"
                             "/* pass */ technique Main { pass P0 { VertexShader = compile vs_2_0 vs(); }\n"
                             "  pass P1 { } }\n"
                             "technique Other { pass A {} pass B {} pass C {} }";
    std::shared_ptr<ShaderEffect> effect;
    std::string errors;
    ASSERT_EQ(ShaderEffect::create(*device, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), 0, nullptr,
                             effect, errors),
              Result::Ok);
    EXPECT_EQ(effect->passCount(), 2u);
    // The text is kept as given, comments included.
    EXPECT_EQ(effect->text(), text);

    // The first text declares no technique at all; the second has one whose braces aren't closed.
    for (const std::string broken : {"float4 colour;", "technique T { pass P {"}) {
        SCOPED_TRACE(broken);
        EXPECT_EQ(ShaderEffect::create(*device, reinterpret_cast<const std::uint8_t*>(broken.data()), broken.size(), 0,
                                 nullptr, effect, errors),
                  Result::InvalidData);
        EXPECT_FALSE(errors.empty());
    }
}

TEST(ShaderEffectTest, DrawsRecordTheOpenPassAndParametersKeepTheirValues)
{
    const std::shared_ptr<Device> device = makeDevice();
    const std::string text = "technique T { pass A {} pass B {} }";
    std::shared_ptr<ShaderEffect> effect;
    std::string errors;
    ASSERT_EQ(ShaderEffect::create(*device, reinterpret_cast<const std::uint8_t*>(text.data()), text.size(), 0, nullptr,
                             effect, errors),
              Result::Ok);
    std::shared_ptr<GpuBuffer> buffer;
    // 36 bytes are three vertices of 12, exactly what the single triangle below needs.
    ASSERT_EQ(device->createVertexBuffer(36, usage::WRITE_ONLY, Pool::Managed, buffer), Result::Ok);
    device->setStreamSource(0, buffer, 0, 12);

    effect->setFloat("alpha", 0.5f);
    std::uint32_t passes = 0;
    ASSERT_EQ(effect->begin(&passes, 0), Result::Ok);
    EXPECT_EQ(passes, 2u);
    // Passes are numbered from 0, so with two of them 2 is the first invalid index. The refusal
    // leaves the effect begun, and beginPass(1) can follow directly.
    EXPECT_EQ(effect->beginPass(2), Result::InvalidCall);
    ASSERT_EQ(effect->beginPass(1), Result::Ok);
    EXPECT_EQ(device->drawPrimitive(PrimitiveType::TriangleList, 0, 1), Result::InvalidCall); // outside a scene
    device->beginScene();
    ASSERT_EQ(device->drawPrimitive(PrimitiveType::TriangleList, 0, 1), Result::Ok);
    effect->endPass();
    effect->end();
    device->endScene();

    // One record, although drawPrimitive was called twice: the call refused outside the scene must
    // not be recorded.
    ASSERT_EQ(device->draws().size(), 1u);
    EXPECT_EQ(device->draws()[0].effect, effect);
    EXPECT_EQ(device->draws()[0].pass, 1u);
    EXPECT_EQ(device->draws()[0].stride, 12u);
    // Fatal, because the pointer is dereferenced on the next line and null stands for an unknown
    // parameter.
    ASSERT_NE(effect->parameter("alpha"), nullptr);
    EXPECT_EQ(std::get<float>(*effect->parameter("alpha")), 0.5f);

    // The copy has its own parameter values, so setting alpha to 1 there leaves 0.5 in the
    // original.
    std::shared_ptr<ShaderEffect> copy;
    ASSERT_EQ(effect->cloneEffect(*device, copy), Result::Ok);
    copy->setFloat("alpha", 1.0f);
    EXPECT_EQ(std::get<float>(*effect->parameter("alpha")), 0.5f);
}

TEST(DeviceTest, BuffersLockOnceWithinTheirBounds)
{
    const std::shared_ptr<Device> device = makeDevice();
    std::shared_ptr<GpuBuffer> buffer;
    ASSERT_EQ(device->createVertexBuffer(16, usage::WRITE_ONLY, Pool::Managed, buffer), Result::Ok);
    void* data = nullptr;
    // Offset 8 plus 9 bytes ends at 17, one past the 16 of the buffer. The failed call must not
    // leave the buffer locked, or the next lock would be refused.
    EXPECT_EQ(buffer->lock(8, 9, &data, lock::NONE), Result::InvalidCall);
    // A size of 0 locks the whole buffer, which the memset of 16 bytes below relies on.
    ASSERT_EQ(buffer->lock(0, 0, &data, lock::DISCARD), Result::Ok);
    EXPECT_EQ(buffer->lock(0, 0, &data, lock::NONE), Result::InvalidCall);
    std::memset(data, 0xAB, 16);
    EXPECT_EQ(buffer->unlock(), Result::Ok);
    EXPECT_EQ(buffer->unlock(), Result::InvalidCall);
    EXPECT_EQ(buffer->bytes()[15], 0xAB);
    EXPECT_EQ(buffer->lastLockFlags(), lock::DISCARD);
    EXPECT_EQ(device->setIndices(buffer), Result::InvalidCall); // a vertex buffer is no index buffer

    // The failure is armed for one creation only: the first call reports it and the identical
    // second call succeeds.
    device->failNextCreation(Result::OutOfVideoMemory);
    EXPECT_EQ(device->createVertexBuffer(16, 0, Pool::Managed, buffer), Result::OutOfVideoMemory);
    EXPECT_EQ(device->createVertexBuffer(16, 0, Pool::Managed, buffer), Result::Ok);
}

TEST(DeviceTest, StateBlocksAndRenderTargetsRestoreWhatWasSet)
{
    const std::shared_ptr<Device> device = makeDevice();
    device->setRenderState(RenderState::ZEnable, 1);
    std::shared_ptr<StateBlock> block;
    // The block captures the state as it is created, when ZEnable is 1. Applying it has to undo
    // the 0 set in between.
    ASSERT_EQ(device->createStateBlock(block), Result::Ok);
    device->setRenderState(RenderState::ZEnable, 0);
    block->apply();
    EXPECT_EQ(device->getRenderState(RenderState::ZEnable), 1u);

    std::shared_ptr<GpuTexture> target;
    ASSERT_EQ(device->createTexture(128, 64, 0, usage::RENDER_TARGET, Format::A8R8G8B8, Pool::Default, target),
              Result::Ok);
    std::shared_ptr<Surface> surface;
    std::shared_ptr<Surface> backBuffer;
    target->getSurfaceLevel(0, surface);
    device->getBackBuffer(0, backBuffer);
    ASSERT_EQ(device->setRenderTarget(0, surface), Result::Ok);
    // Setting a render target also resets the viewport to its size, so the width is 128 and no
    // longer the back buffer's 640.
    EXPECT_EQ(device->getViewport().width, 128u);
    device->setDepthStencilSurface(nullptr);
    EXPECT_EQ(device->clear(clear::ZBUFFER, 0, 1.0f, 0), Result::InvalidCall); // no depth surface now
    EXPECT_EQ(device->clear(clear::TARGET, 0, 1.0f, 0), Result::Ok);
    // The colour clear has to be recorded against the texture's surface, not the back buffer.
    EXPECT_EQ(device->clears().back().renderTarget, surface);
    EXPECT_EQ(device->liveResourceCount(Pool::Default), 2u); // the block and the target

    device->beginScene();
    std::shared_ptr<Sprite> sprite;
    Sprite::create(*device, sprite);
    EXPECT_EQ(sprite->draw(target, nullptr, nullptr, nullptr, 0xFFFFFFFF), Result::InvalidCall); // not begun
    // A sprite takes draws only between begin and end; the one refused above leaves no record, so
    // one draw is counted below.
    sprite->begin(Sprite::ALPHA_BLEND);
    EXPECT_EQ(sprite->draw(target, nullptr, nullptr, nullptr, 0xFFFFFFFF), Result::Ok);
    sprite->end();
    ASSERT_EQ(device->draws().size(), 1u);
    EXPECT_EQ(device->draws()[0].kind, DrawCall::Kind::Sprite);
    EXPECT_EQ(device->draws()[0].texture, target);
}

TEST(DeviceTest, LongRunsKeepOnlyTheLatestRecords)
{
    const std::shared_ptr<Device> device = makeDevice();
    std::shared_ptr<GpuBuffer> buffer;
    ASSERT_EQ(device->createVertexBuffer(12, 0, Pool::Managed, buffer), Result::Ok);
    device->setStreamSource(0, buffer, 0, 12);
    // At 100 draws a frame this makes about three times MAX_RECORDS, enough to force old records
    // out more than once.
    for (std::size_t frame = 0; frame < 3 * Device::MAX_RECORDS / 100; ++frame) {
        device->beginScene();
        for (int i = 0; i < 100; ++i)
            device->drawPrimitive(PrimitiveType::PointList, 0, static_cast<std::uint32_t>(i));
        device->endScene();
        device->present();
    }
    EXPECT_LE(device->draws().size(), Device::MAX_RECORDS);
    // The counter is passed as the primitive count, so the last draw of a frame carries 99 and
    // identifies the newest record.
    EXPECT_EQ(device->draws().back().primitiveCount, 99u); // the latest frame is kept
}

} // namespace
} // namespace platform::gfx
