// The object networkable tests' fixture: the weapon fixture (world, physics, game objects,
// a recording weapon game) with helpers that give an object its networkable, take one
// server update and carry a write over to a client's copy through a bit stream, as the
// ghost stream between a server and a client does.
#pragma once

#include "WeaponTestSupport.h"

#include "net/BitStream.h"
#include "game/networkables/NetworkableBase.h"
#include "world/NetworkableInfo.h"
#include "world/ObjectTemplateManager.h"

namespace objectnetworkabletest
{
using namespace vesk::tyr3;

class ObjectNetworkableFixture : public weapontest::WeaponFixture
{
protected:
    ~ObjectNetworkableFixture() override
    {
        for (world::NetworkableInfo* info : infos)
            info->release();
    }

    // A new template of the type (the active template until the next).
    template <class T> T* makeTemplate(const std::string& type, const std::string& name)
    {
        world::IObjectTemplate* t = world::objectTemplateManager()->createTemplateByTypeName(type, name);
        return t ? static_cast<T*>(t->castTo(T::ClassId)) : nullptr;
    }

    // N bound to o and held by it as its networkable; a ghost is no authority.
    template <class N> N* attach(world::IObject* o, bool ghost = false)
    {
        auto* n = new N;
        n->bind(o);
        n->setAuthority(!ghost);
        o->setComponent(world::ComponentId::Networkable, static_cast<net::INetworkable*>(n));
        n->release();
        return n;
    }

    // An info of the prediction mode, held for the test.
    world::NetworkableInfo* info(world::PredictionMode mode)
    {
        auto* made = new world::NetworkableInfo;
        made->setPredictionMode(mode);
        infos.push_back(made);
        return made;
    }

    // One server update: the parts that changed.
    template <class N> static u32 update(N* n)
    {
        u32 mask = 0;
        n->collectChangedMask(&mask);
        return mask;
    }

    // The server's write of mask read by the client; the bits written, 0 when the write
    // failed (then nothing is read).
    template <class N>
    static u32 send(N* server, N* client, u32 mask, u32 stamp, bool reset = false, const Vec3* base = nullptr)
    {
        net::BitStream out(4096);
        if (base) out.setRelativeBase(*base);
        if (!server->write(&out, nullptr, mask, 3)) return 0;
        net::BitStream in(4096);
        in.load(out.getBuffer(), out.getByteSize());
        if (base) in.setRelativeBase(*base);
        client->read(&in, stamp, reset ? 1 : 0, nullptr);
        EXPECT_FALSE(in.hasFailed());
        return out.getWritePosition();
    }

    // A stream holding the given fields (value, bits), ready to be read.
    static void loadBits(net::BitStream& in, std::initializer_list<std::pair<u32, u32>> fields)
    {
        net::BitStream out(256);
        for (const auto& [value, bits] : fields)
            out.writeUInt(value, bits);
        in.load(out.getBuffer(), out.getByteSize());
    }

    static Mat4 placed(const Vec3& position, float yawDegrees)
    {
        Mat4 m = Mat4::identity();
        m.setRotationY(yawDegrees);
        m.rows[3] = Vec4(position, 1.0f);
        return m;
    }

    static void expectNear(const Mat4& a, const Mat4& b, float tolerance)
    {
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                EXPECT_NEAR(a.rows[r][c], b.rows[r][c], tolerance) << r << "," << c;
    }

private:
    std::vector<world::NetworkableInfo*> infos;
};
} // namespace objectnetworkabletest
