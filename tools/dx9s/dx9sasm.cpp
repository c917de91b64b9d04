// The shader assembler of dx9sasm.h.
#include "dx9s/dx9sasm.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <map>
#include <sstream>

namespace {

// The top bit marks a register or usage token; the opcode tokens written here leave it clear.
const uint32_t TOKEN_PARAM = 0x80000000;
const uint32_t TOKEN_END = 0x0000FFFF;
const uint32_t OPCODE_DCL = 0x1F;
const uint32_t OPCODE_TEX = 0x42;
const uint32_t OPCODE_DEF = 0x51;
// Lies in a destination token beside the write mask, where the result scale of _x2 and _x4 also
// goes, from bit 24 up.
const uint32_t RESULT_SATURATE = 0x00100000;
// The source modifiers are values of one field, not flags, so an operand can carry just one;
// ParseSource shifts them to bit 24.
const uint32_t SOURCE_NEGATE = 1;
const uint32_t SOURCE_SIGNED_SCALE = 4;  // _bx2: 2 * (x - 0.5)
const uint32_t SOURCE_COMPLEMENT = 6;
// Two bits per component from the lowest up: x = 0, y = 1, z = 2, w = 3 make binary 11100100.
const uint32_t SWIZZLE_IDENTITY = 0xE4;

// Register types of the parameter tokens.
enum ERegister : uint32_t {
    REG_TEMP = 0,
    REG_INPUT = 1,
    REG_CONST = 2,
    REG_TEXTURE = 3,  // the address register in vertex shaders
    REG_RASTOUT = 4,
    REG_ATTROUT = 5,
    REG_TEXCRDOUT = 6,
};

const std::map<std::string, uint32_t>& Opcodes() {
    static const std::map<std::string, uint32_t> s_opcodes = {
        {"mov", 1}, {"add", 2},  {"sub", 3},  {"mad", 4},  {"mul", 5},  {"rcp", 6},  {"rsq", 7},  {"dp3", 8},
        {"dp4", 9}, {"min", 10}, {"max", 11}, {"slt", 12}, {"sge", 13}, {"frc", 19}, {"lrp", 18},
    };
    return s_opcodes;
}

// Texture instructions that read at their own stage's coordinates moved or transformed by what
// earlier stages read (texbem's bump offset, the rows of a 3 x 3 matrix).
const std::map<std::string, uint32_t>& TextureReadOpcodes() {
    static const std::map<std::string, uint32_t> s_opcodes = {
        {"texbem", 0x43}, {"texm3x3pad", 0x49}, {"texm3x3vspec", 0x4D}};
    return s_opcodes;
}

// Vertex input declarations and the usage each declares.
const std::map<std::string, uint32_t>& Declarations() {
    static const std::map<std::string, uint32_t> s_usages = {
        {"dcl_position", 0}, {"dcl_normal", 3}, {"dcl_texcoord", 5}, {"dcl_color", 10}};
    return s_usages;
}

struct Register {
    uint32_t type;
    uint32_t number;
};

// Dropping the carriage return lets files with CRLF line ends assemble, as getline splits at the
// line feed alone.
std::string Trim(const std::string& text) {
    size_t begin = text.find_first_not_of(" \t\r");
    if (begin == std::string::npos)
        return std::string();
    size_t end = text.find_last_not_of(" \t\r");
    return text.substr(begin, end - begin + 1);
}

// An empty text gives no operands. An empty piece between two commas is kept as an empty operand,
// which the register and number parsers then refuse.
std::vector<std::string> SplitOperands(const std::string& text) {
    std::vector<std::string> operands;
    std::stringstream stream(text);
    std::string operand;
    while (std::getline(stream, operand, ','))
        operands.push_back(Trim(operand));
    return operands;
}

// Takes one or two digits, so the value is at most 99: atoi cannot overflow, and a register number
// stays clear of the type bits that begin at bit 11.
bool ParseNumber(const std::string& text, uint32_t* number) {
    if (text.empty() || text.size() > 2 || text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    *number = uint32_t(atoi(text.c_str()));
    return true;
}

// Splits the name at its first digit, "oT3" into "oT" and 3, and accepts only the prefixes of the
// shader's kind. `reg` may be half filled when this returns false.
bool ParseRegister(const std::string& name, bool pixel, Register* reg) {
    if (name == "oPos") {
        *reg = {REG_RASTOUT, 0};
        return true;
    }
    std::string prefix;
    size_t digits = name.find_first_of("0123456789");
    if (digits == std::string::npos)
        return false;
    prefix = name.substr(0, digits);
    if (!ParseNumber(name.substr(digits), &reg->number))
        return false;
    if (prefix == "r")
        reg->type = REG_TEMP;
    else if (prefix == "v")
        reg->type = REG_INPUT;
    else if (prefix == "c")
        reg->type = REG_CONST;
    else if (prefix == "t" && pixel)
        reg->type = REG_TEXTURE;
    else if (prefix == "oT" && !pixel)
        reg->type = REG_TEXCRDOUT;
    else if (prefix == "oD" && !pixel)
        reg->type = REG_ATTROUT;
    else
        return false;
    return true;
}

// The type is split: its low three bits go to bits 28 to 30, the upper two to bits 11 and 12. c5
// becomes 0xA0000005.
uint32_t RegisterBits(const Register& reg) {
    return TOKEN_PARAM | (reg.type & 7) << 28 | (reg.type >> 3 & 3) << 11 | reg.number;
}

int ComponentIndex(char c) {
    // strchr also finds the terminating zero of the string, so a zero character needs the extra
    // test to be refused.
    const char* xyzw = strchr("xyzw", c);
    if (xyzw && c)
        return int(xyzw - "xyzw");
    const char* rgba = strchr("rgba", c);
    if (rgba && c)
        return int(rgba - "rgba");
    return -1;
}

// Builds a destination token, with all four components written when no mask is given: "r0.xz" sets
// mask bits 0 and 2 and gives 0x80050000 without modifiers.
bool ParseDest(const std::string& text, bool pixel, uint32_t modifiers, uint32_t* token) {
    size_t dot = text.find('.');
    Register reg;
    if (!ParseRegister(text.substr(0, dot), pixel, &reg))
        return false;
    uint32_t mask = 0xF;
    if (dot != std::string::npos) {
        mask = 0;
        int last = -1;
        for (char c : text.substr(dot + 1)) {
            int index = ComponentIndex(c);
            // One test refuses three things: a repeated component, one out of order, and an
            // unknown letter, whose index of -1 is never above `last`.
            if (index <= last)
                return false;
            mask |= 1u << index;
            last = index;
        }
        if (!mask)
            return false;
    }
    *token = RegisterBits(reg) | mask << 16 | modifiers;
    return true;
}

// Strips the prefix and the suffix first, since the register parser expects nothing but digits
// after the register's letters. "-c1.w" gives 0xA1FF0001: constant 1, w in all four places,
// negated.
bool ParseSource(std::string text, bool pixel, uint32_t* token) {
    uint32_t modifier = 0;
    if (text.compare(0, 2, "1-") == 0) {
        modifier = SOURCE_COMPLEMENT;
        text = Trim(text.substr(2));
    } else if (text.compare(0, 1, "-") == 0) {
        modifier = SOURCE_NEGATE;
        text = Trim(text.substr(1));
    }
    const std::string signedScale = "_bx2";
    if (text.size() > signedScale.size() &&
        text.compare(text.size() - signedScale.size(), std::string::npos, signedScale) == 0) {
        // The modifier field holds one value, so _bx2 cannot be joined with a negation or a
        // complement.
        if (modifier)
            return false;
        modifier = SOURCE_SIGNED_SCALE;
        text.resize(text.size() - signedScale.size());
    }
    size_t dot = text.find('.');
    Register reg;
    if (!ParseRegister(text.substr(0, dot), pixel, &reg))
        return false;
    uint32_t swizzle = SWIZZLE_IDENTITY;
    if (dot != std::string::npos) {
        std::string components = text.substr(dot + 1);
        if (components.empty() || components.size() > 4)
            return false;
        swizzle = 0;
        for (size_t i = 0; i < 4; ++i) {
            // The last component given fills the places left over: ".xy" reads as x, y, y, y,
            // which is 0x54.
            int index = ComponentIndex(components[i < components.size() ? i : components.size() - 1]);
            if (index < 0)
                return false;
            swizzle |= uint32_t(index) << (2 * i);
        }
    }
    *token = RegisterBits(reg) | swizzle << 16 | modifier << 24;
    return true;
}

// One line of text into `tokens`; the version line sets `pixel`.
bool AssembleLine(const std::string& line, bool* pixel, std::vector<uint32_t>* tokens) {
    size_t space = line.find_first_of(" \t");
    std::string name = line.substr(0, space);
    std::vector<std::string> operands =
        space == std::string::npos ? std::vector<std::string>() : SplitOperands(line.substr(space));
    // The version has to be the first instruction and stand alone. `pixel`, which it sets, decides
    // which registers and instructions the later lines may use.
    if (name == "ps_1_1" || name == "vs_1_1") {
        if (!tokens->empty() || !operands.empty())
            return false;
        *pixel = name[0] == 'p';
        tokens->push_back(*pixel ? 0xFFFF0101 : 0xFFFE0101);
        return true;
    }
    // Without a version the kind of shader is unknown, so no instruction can be checked yet.
    if (tokens->empty())
        return false;
    uint32_t dest = 0;
    // Six tokens: the opcode, the constant register and the bit patterns of four floats. The test
    // on bits 28 to 30 reads the register type back out of the token.
    if (name == "def") {
        if (operands.size() != 5 || !ParseDest(operands[0], *pixel, 0, &dest) || (dest >> 28 & 7) != REG_CONST)
            return false;
        tokens->push_back(OPCODE_DEF);
        tokens->push_back(dest);
        for (size_t i = 1; i < 5; ++i) {
            char* end = nullptr;
            float value = strtof(operands[i].c_str(), &end);
            // Refuses an operand with no number in it and one with text left after the number,
            // such as "1.0f".
            if (end == operands[i].c_str() || *end)
                return false;
            uint32_t bits;
            // Copies the bits instead of converting the value: 1.0 is stored as 0x3F800000.
            memcpy(&bits, &value, sizeof(bits));
            tokens->push_back(bits);
        }
        return true;
    }
    // A declaration's name may end in its usage index: dcl_texcoord2 is coordinate set 2.
    const size_t indexDigits = name.find_last_not_of("0123456789") + 1;
    // Only this lookup drops the trailing digits; `name` itself stays whole, so that "dp3" and
    // "dp4" still reach the opcode table below.
    auto usage = Declarations().find(name.substr(0, indexDigits));
    if (usage != Declarations().end()) {
        uint32_t index = 0;
        if (indexDigits < name.size() && !ParseNumber(name.substr(indexDigits), &index))
            return false;
        // Declarations belong to vertex shaders and name an input register. The usage index goes
        // to bits 16 to 19, hence the limit of 15.
        if (*pixel || index > 15 || operands.size() != 1 || !ParseDest(operands[0], false, 0, &dest) ||
            (dest >> 28 & 7) != REG_INPUT)
            return false;
        // "dcl_texcoord2 v3" becomes 0x1F, 0x80020005, 0x900F0003.
        tokens->insert(tokens->end(), {OPCODE_DCL, TOKEN_PARAM | usage->second | index << 16, dest});
        return true;
    }
    // The one operand is both the texture stage and the register that receives the result.
    if (name == "tex") {
        if (!*pixel || operands.size() != 1 || !ParseDest(operands[0], true, 0, &dest) ||
            (dest >> 28 & 7) != REG_TEXTURE)
            return false;
        tokens->insert(tokens->end(), {OPCODE_TEX, dest});
        return true;
    }
    auto readOp = TextureReadOpcodes().find(name);
    if (readOp != TextureReadOpcodes().end()) {
        uint32_t source = 0;
        // Both operands must be texture registers, and the source must have the lower number,
        // because it has to hold what an earlier stage read.
        if (!*pixel || operands.size() != 2 || !ParseDest(operands[0], true, 0, &dest) ||
            (dest >> 28 & 7) != REG_TEXTURE || !ParseSource(operands[1], true, &source) ||
            (source >> 28 & 7) != REG_TEXTURE || (source & 0xFF) >= (dest & 0xFF))
            return false;
        tokens->insert(tokens->end(), {readOp->second, dest, source});
        return true;
    }
    // An arithmetic instruction with its result modifiers.
    uint32_t modifiers = 0;
    size_t underscore;
    // Takes suffixes off from the right, "mul_x2_sat" losing "_sat" and then "_x2", until the bare
    // opcode name is left. This must come after the declarations, whose names contain underscores
    // themselves.
    while ((underscore = name.rfind('_')) != std::string::npos) {
        std::string suffix = name.substr(underscore);
        if (suffix == "_sat")
            modifiers |= RESULT_SATURATE;
        else if (suffix == "_x2" && *pixel)
            modifiers |= 1u << 24;
        else if (suffix == "_x4" && *pixel)
            modifiers |= 2u << 24;
        else
            return false;
        name.resize(underscore);
    }
    auto opcode = Opcodes().find(name);
    if (opcode == Opcodes().end() || operands.empty() || !ParseDest(operands[0], *pixel, modifiers, &dest))
        return false;
    tokens->push_back(opcode->second);
    tokens->push_back(dest);
    // Sources follow the destination in the order of the text: "mad r0, v0, c0, c1" gives five
    // tokens. A bad source returns with the earlier tokens already appended, so the caller must
    // give up on the whole shader.
    for (size_t i = 1; i < operands.size(); ++i) {
        uint32_t source = 0;
        if (!ParseSource(operands[i], *pixel, &source))
            return false;
        tokens->push_back(source);
    }
    return true;
}

}  // namespace

// Replaces what `tokens` held. After a failure it may contain the part assembled so far, so it is
// of use only when the result is true.
bool Dx9sAssemble(const std::string& text, std::vector<uint32_t>* tokens, std::string* error) {
    tokens->clear();
    bool pixel = false;
    std::stringstream stream(text);
    std::string line;
    // Blank and comment lines count too, so the number in a message matches the line of the shader
    // file.
    for (int number = 1; std::getline(stream, line); ++number) {
        // Cuts at whichever comment mark comes first. A mark that is absent gives npos, the
        // largest value, so min passes over it, and a line with neither is kept whole.
        line = Trim(line.substr(0, std::min(line.find(';'), line.find("//"))));
        if (line.empty())
            continue;
        if (!AssembleLine(line, &pixel, tokens)) {
            *error = "line " + std::to_string(number) + ": " + line;
            return false;
        }
    }
    // Reached with text that is empty or holds nothing but comments, as any other line would have
    // failed or added a token.
    if (tokens->empty()) {
        *error = "no version line";
        return false;
    }
    // The end token is added here, since the shader text has no instruction for it.
    tokens->push_back(TOKEN_END);
    return true;
}

// Lowest byte first on any host: the vertex version token 0xFFFE0101 becomes 01 01 FE FF.
std::string Dx9sTokenBytes(const std::vector<uint32_t>& tokens) {
    std::string bytes;
    for (uint32_t token : tokens) {
        for (int i = 0; i < 4; ++i)
            bytes += char(token >> (8 * i));
    }
    return bytes;
}
