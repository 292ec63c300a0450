#include "platform/win32/Registry.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace platform::win32
{
namespace
{
constexpr const char* CurrentUserRoot = "HKEY_CURRENT_USER";
constexpr const char* LocalMachineRoot = "HKEY_LOCAL_MACHINE";
constexpr std::size_t MaxFileSize = 16 * 1024 * 1024;

std::string lower(std::string_view text)
{
    std::string result(text);
    for (char& c : result)
        if (c >= 'A' && c <= 'Z') c = char(c - 'A' + 'a');
    return result;
}

bool sameName(std::string_view a, std::string_view b)
{
    return a.size() == b.size() && lower(a) == lower(b);
}

bool isRoot(std::string_view path)
{
    return sameName(path, CurrentUserRoot) || sameName(path, LocalMachineRoot);
}

// The roots and their SOFTWARE keys exist without being in the file.
bool isBuiltIn(std::string_view path)
{
    if (isRoot(path)) return true;
    std::size_t slash = path.find('\\');
    return slash != std::string_view::npos && isRoot(path.substr(0, slash)) &&
           sameName(path.substr(slash + 1), "SOFTWARE");
}

// Percent-encoding of the bytes that would break a line: control bytes, '%' and the
// characters that are syntax in the given place.
std::string encode(std::string_view text, std::string_view special)
{
    static constexpr char hex[] = "0123456789ABCDEF";
    std::string out;
    for (char c : text)
    {
        auto byte = static_cast<unsigned char>(c);
        if (byte < 0x20 || byte == 0x7F || c == '%' || special.find(c) != std::string_view::npos)
        {
            out += '%';
            out += hex[byte >> 4];
            out += hex[byte & 15];
        }
        else
        {
            out += c;
        }
    }
    return out;
}

int hexDigit(char c)
{
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool decode(std::string_view text, std::string& out)
{
    out.clear();
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        if (text[i] != '%')
        {
            out += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return false;
        int high = hexDigit(text[i + 1]), low = hexDigit(text[i + 2]);
        if (high < 0 || low < 0) return false;
        out += char(high * 16 + low);
        i += 2;
    }
    return true;
}

// Splits a sub-key path at '\'; false for an empty part.
bool splitPath(std::string_view subKey, std::vector<std::string>& parts)
{
    parts.clear();
    if (subKey.empty()) return true;
    std::size_t start = 0;
    for (;;)
    {
        std::size_t slash = subKey.find('\\', start);
        std::string_view part = subKey.substr(start, slash == std::string_view::npos ? slash : slash - start);
        if (part.empty()) return false;
        parts.emplace_back(part);
        if (slash == std::string_view::npos) return true;
        start = slash + 1;
    }
}

bool makeFolders(const std::string& filePath)
{
    std::size_t slash = filePath.find_last_of('/');
    if (slash == std::string::npos || slash == 0) return true;
    std::string folder = filePath.substr(0, slash);
    for (std::size_t pos = 1; pos <= folder.size(); ++pos)
    {
        if (pos != folder.size() && folder[pos] != '/') continue;
        std::string part = folder.substr(0, pos);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return false;
    }
    return true;
}
} // namespace

struct Registry::Store
{
    struct Value
    {
        std::string name;
        bool isDword = false;
        std::string text;
        std::uint32_t dword = 0;
    };
    struct Key
    {
        std::string path;
        std::vector<Value> values;
    };
    std::vector<Key> keys;
    bool malformed = false;

    Key* find(std::string_view keyPath)
    {
        for (Key& key : keys)
            if (sameName(key.path, keyPath)) return &key;
        return nullptr;
    }

    bool exists(std::string_view keyPath) { return isBuiltIn(keyPath) || find(keyPath) != nullptr; }

    Key& obtain(std::string_view keyPath)
    {
        if (Key* key = find(keyPath)) return *key;
        keys.push_back({std::string(keyPath), {}});
        return keys.back();
    }

    static Value* findValue(Key& key, std::string_view name)
    {
        for (Value& value : key.values)
            if (sameName(value.name, name)) return &value;
        return nullptr;
    }

    bool hasSubKeys(std::string_view keyPath) const
    {
        std::string prefix = lower(keyPath) + "\\";
        for (const Key& key : keys)
            if (lower(key.path).rfind(prefix, 0) == 0) return true;
        return false;
    }

    // One line of the file; false when it cannot be read.
    bool parseLine(std::string_view line, Key*& current)
    {
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty() || line[0] == ';' || line[0] == '#') return true;
        if (line[0] == '[')
        {
            current = nullptr;
            std::string keyPath;
            if (line.back() != ']' || line.size() < 3 || !decode(line.substr(1, line.size() - 2), keyPath))
                return false;
            std::size_t slash = keyPath.find('\\');
            std::vector<std::string> parts;
            if (!isRoot(keyPath.substr(0, slash)) ||
                (slash != std::string::npos &&
                 !splitPath(std::string_view(keyPath).substr(slash + 1), parts)))
                return false;
            current = &obtain(keyPath);
            return true;
        }
        std::size_t equals = line.find('=');
        if (current == nullptr || equals == std::string_view::npos) return false;
        Value value;
        std::string_view name = line.substr(0, equals);
        if (name != "@" && !decode(name, value.name)) return false;
        std::string_view data = line.substr(equals + 1);
        if (data.rfind("sz:", 0) == 0)
        {
            if (!decode(data.substr(3), value.text)) return false;
        }
        else if (data.rfind("dword:", 0) == 0)
        {
            std::string_view digits = data.substr(6);
            if (digits.empty() || digits.size() > 8) return false;
            for (char c : digits)
            {
                int digit = hexDigit(c);
                if (digit < 0) return false;
                value.dword = value.dword * 16 + std::uint32_t(digit);
            }
            value.isDword = true;
        }
        else
        {
            return false;
        }
        if (Value* existing = findValue(*current, value.name))
            *existing = std::move(value);
        else
            current->values.push_back(std::move(value));
        return true;
    }

    std::string write() const
    {
        std::string out = "; KV2031 registry\n";
        for (const Key& key : keys)
        {
            out += "\n[" + encode(key.path, "[]") + "]\n";
            for (const Value& value : key.values)
            {
                out += value.name.empty() ? std::string("@") : encode(value.name, "=[]@;#");
                if (value.isDword)
                {
                    char digits[9];
                    std::snprintf(digits, sizeof(digits), "%08X", value.dword);
                    out += "=dword:";
                    out += digits;
                }
                else
                {
                    out += "=sz:" + encode(value.text, "");
                }
                out += '\n';
            }
        }
        return out;
    }
};

const char* registryResultText(RegistryResult result)
{
    switch (result)
    {
    case RegistryResult::Success:
        return "success";
    case RegistryResult::NotFound:
        return "key or value not found";
    case RegistryResult::WrongType:
        return "the value is of another kind";
    case RegistryResult::InvalidName:
        return "invalid key name";
    case RegistryResult::AccessDenied:
        return "access denied";
    case RegistryResult::HasSubKeys:
        return "the key has sub-keys";
    case RegistryResult::BadFile:
        return "the registry file has unreadable lines";
    case RegistryResult::FileError:
        return "the registry file cannot be read or written";
    }
    return "unknown result";
}

RegistryKey RegistryKey::currentUser()
{
    return RegistryKey(CurrentUserRoot);
}
RegistryKey RegistryKey::localMachine()
{
    return RegistryKey(LocalMachineRoot);
}

Registry::Registry(std::string filePath) : path(std::move(filePath)) {}

Registry& Registry::user()
{
    static Registry registry(defaultFilePath());
    return registry;
}

std::string Registry::defaultFilePath()
{
    auto env = [](const char* name)
    {
        const char* value = std::getenv(name);
        return std::string(value != nullptr ? value : "");
    };
    std::string home = env("KV2031_HOME");
    if (!home.empty()) return home + "/registry.ini";
    std::string config = env("XDG_CONFIG_HOME");
    if (!config.empty() && config[0] == '/') return config + "/kv2031/registry.ini";
    std::string userHome = env("HOME");
    if (userHome.empty())
        if (const passwd* entry = getpwuid(getuid()); entry != nullptr && entry->pw_dir != nullptr)
            userHome = entry->pw_dir;
    if (userHome.empty()) return {};
    return userHome + "/.config/kv2031/registry.ini";
}

RegistryResult Registry::load(Store& store)
{
    store = Store{};
    if (path.empty()) return RegistryResult::FileError;
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return errno == ENOENT ? RegistryResult::Success : RegistryResult::FileError;
    std::string text;
    char buffer[8192];
    bool failed = false;
    for (;;)
    {
        ssize_t count = ::read(fd, buffer, sizeof(buffer));
        if (count < 0 && errno == EINTR) continue;
        if (count < 0 || text.size() + std::size_t(std::max<ssize_t>(count, 0)) > MaxFileSize) failed = true;
        if (count <= 0 || failed) break;
        text.append(buffer, std::size_t(count));
    }
    ::close(fd);
    if (failed) return RegistryResult::FileError;

    Store::Key* current = nullptr;
    std::size_t start = 0;
    while (start < text.size())
    {
        std::size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (!store.parseLine(std::string_view(text).substr(start, end - start), current))
            store.malformed = true;
        start = end + 1;
    }
    return RegistryResult::Success;
}

RegistryResult Registry::save(const Store& store)
{
    if (path.empty() || !makeFolders(path)) return RegistryResult::FileError;
    std::string temporary = path + ".tmp" + std::to_string(getpid());
    int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) return RegistryResult::FileError;
    std::string text = store.write();
    std::size_t done = 0;
    while (done < text.size())
    {
        ssize_t count = ::write(fd, text.data() + done, text.size() - done);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) break;
        done += std::size_t(count);
    }
    bool ok = done == text.size() && ::fsync(fd) == 0;
    ok = ::close(fd) == 0 && ok;
    if (!ok || ::rename(temporary.c_str(), path.c_str()) != 0)
    {
        ::unlink(temporary.c_str());
        return RegistryResult::FileError;
    }
    return RegistryResult::Success;
}

RegistryResult Registry::checkFile()
{
    std::lock_guard lock(mutex);
    Store store;
    RegistryResult result = load(store);
    if (result != RegistryResult::Success) return result;
    return store.malformed ? RegistryResult::BadFile : RegistryResult::Success;
}

RegistryResult Registry::openKey(const RegistryKey& parent, std::string_view subKey, RegistryKey& key)
{
    std::vector<std::string> parts;
    if (!parent.isValid() || !splitPath(subKey, parts)) return RegistryResult::InvalidName;
    std::lock_guard lock(mutex);
    Store store;
    if (RegistryResult result = load(store); result != RegistryResult::Success) return result;
    if (!store.exists(parent.path())) return RegistryResult::NotFound;
    std::string keyPath = parent.path();
    for (const std::string& part : parts)
    {
        keyPath += "\\" + part;
        if (!store.exists(keyPath)) return RegistryResult::NotFound;
    }
    // The handle keeps the stored spelling of the key.
    if (Store::Key* stored = store.find(keyPath)) keyPath = stored->path;
    key = RegistryKey(keyPath);
    return RegistryResult::Success;
}

RegistryResult Registry::createKey(const RegistryKey& parent, std::string_view subKey, RegistryKey& key)
{
    std::vector<std::string> parts;
    if (!parent.isValid() || !splitPath(subKey, parts)) return RegistryResult::InvalidName;
    std::lock_guard lock(mutex);
    Store store;
    if (RegistryResult result = load(store); result != RegistryResult::Success) return result;
    if (!store.exists(parent.path())) return RegistryResult::NotFound;
    std::string keyPath = parent.path();
    bool changed = false;
    for (const std::string& part : parts)
    {
        keyPath += "\\" + part;
        if (Store::Key* stored = store.find(keyPath))
        {
            keyPath = stored->path;
        }
        else if (!isBuiltIn(keyPath))
        {
            store.obtain(keyPath);
            changed = true;
        }
    }
    if (changed || store.malformed)
        if (RegistryResult result = save(store); result != RegistryResult::Success) return result;
    key = RegistryKey(keyPath);
    return RegistryResult::Success;
}

RegistryResult Registry::deleteKey(const RegistryKey& parent, std::string_view subKey)
{
    std::vector<std::string> parts;
    if (!parent.isValid() || !splitPath(subKey, parts) || parts.empty()) return RegistryResult::InvalidName;
    std::string keyPath = parent.path();
    for (const std::string& part : parts)
        keyPath += "\\" + part;
    if (isBuiltIn(keyPath)) return RegistryResult::AccessDenied;
    std::lock_guard lock(mutex);
    Store store;
    if (RegistryResult result = load(store); result != RegistryResult::Success) return result;
    Store::Key* stored = store.find(keyPath);
    if (stored == nullptr) return RegistryResult::NotFound;
    if (store.hasSubKeys(keyPath)) return RegistryResult::HasSubKeys;
    store.keys.erase(store.keys.begin() + (stored - store.keys.data()));
    return save(store);
}

RegistryResult Registry::queryString(const RegistryKey& key, std::string_view name, std::string& value)
{
    return queryValue(key, name, false, &value, nullptr);
}

RegistryResult Registry::queryDword(const RegistryKey& key, std::string_view name, std::uint32_t& value)
{
    return queryValue(key, name, true, nullptr, &value);
}

RegistryResult Registry::setString(const RegistryKey& key, std::string_view name, std::string_view value)
{
    return setValue(key, name, false, value, 0);
}

RegistryResult Registry::setDword(const RegistryKey& key, std::string_view name, std::uint32_t value)
{
    return setValue(key, name, true, {}, value);
}

RegistryResult Registry::queryValue(const RegistryKey& key, std::string_view name, bool isDword,
                                    std::string* text, std::uint32_t* dword)
{
    if (!key.isValid()) return RegistryResult::InvalidName;
    std::lock_guard lock(mutex);
    Store store;
    if (RegistryResult result = load(store); result != RegistryResult::Success) return result;
    Store::Key* stored = store.find(key.path());
    Store::Value* found = stored != nullptr ? Store::findValue(*stored, name) : nullptr;
    if (found == nullptr) return RegistryResult::NotFound;
    if (found->isDword != isDword) return RegistryResult::WrongType;
    if (text != nullptr) *text = found->text;
    if (dword != nullptr) *dword = found->dword;
    return RegistryResult::Success;
}

RegistryResult Registry::setValue(const RegistryKey& key, std::string_view name, bool isDword,
                                  std::string_view text, std::uint32_t dword)
{
    if (!key.isValid()) return RegistryResult::InvalidName;
    std::lock_guard lock(mutex);
    Store store;
    if (RegistryResult result = load(store); result != RegistryResult::Success) return result;
    if (!store.exists(key.path())) return RegistryResult::NotFound;
    Store::Key& stored = store.obtain(key.path());
    Store::Value* found = Store::findValue(stored, name);
    if (found == nullptr)
    {
        stored.values.push_back({std::string(name), isDword, {}, 0});
        found = &stored.values.back();
    }
    found->isDword = isDword;
    found->text = std::string(text);
    found->dword = dword;
    return save(store);
}

RegistryResult Registry::deleteValue(const RegistryKey& key, std::string_view name)
{
    if (!key.isValid()) return RegistryResult::InvalidName;
    std::lock_guard lock(mutex);
    Store store;
    if (RegistryResult result = load(store); result != RegistryResult::Success) return result;
    Store::Key* stored = store.find(key.path());
    Store::Value* found = stored != nullptr ? Store::findValue(*stored, name) : nullptr;
    if (found == nullptr) return RegistryResult::NotFound;
    stored->values.erase(stored->values.begin() + (found - stored->values.data()));
    return save(store);
}
} // namespace platform::win32
