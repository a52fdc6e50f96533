/*
 * Table-driven tests of KeyDecoder. Each terminal type's terminfo strings go to a fresh decoder,
 * and the bytes that terminal sends go through Feed and Flush, with exactly one key expected per
 * sequence. Further tests cover sequences split across Feed calls and the lone ESC that only Flush
 * resolves. Others cover runs of characters mixed with unknown sequences, overlong numeric
 * parameters, both forms of Alt, the choice of erase byte, and terminal strings taking priority
 * over the built-in ones.
 */
#include "installer/screen/keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace installer {
namespace {

// One input and the single key it must decode to.
struct Case {
  std::string bytes;
  KeyCode code;
};

// What each terminal type sends for the keys of the read and the alert,
// with the terminal strings that its terminfo entry names (khome, kend,
// kcbt, ...). tmux and screen pass xterm's Home and End on as ESC [ 1 ~ and
// ESC [ 4 ~, and xterm's modified keys as ESC [ 1 ; 5 x.
struct TerminalType {
  const char* name;
  // These strings are handed to the decoder's constructor. The cases may also hold sequences
  // absent from them (xterm's ESC [ H, for one), which the decoder has to know on its own.
  std::vector<KeySequence> terminfo;
  std::vector<Case> cases;
};

// These cases are added to every terminal type's own. The DEL and BS rows hold only because each
// decoder here is built with the default erase byte 0x7F.
const std::vector<Case> kCommon = {
    {"\r", KeyCode::kEnter},           {"\t", KeyCode::kTab},       {"\x7f", KeyCode::kBackspace},
    {"\x08", KeyCode::kCtrlBackspace}, {"\x14", KeyCode::kCtrlT},   {"\x15", KeyCode::kCtrlU},
    {"\x17", KeyCode::kCtrlW},         {"\x19", KeyCode::kCtrlY},   {"\x1b[2~", KeyCode::kIns},
    {"\x1b[3~", KeyCode::kDel},        {"\x1b[5~", KeyCode::kPgUp}, {"\x1b[6~", KeyCode::kPgDn},
};

std::vector<TerminalType> TerminalTypes() {
  return {
      {"xterm-256color",
       {{"\x1bOA", KeyCode::kUp},
        {"\x1bOH", KeyCode::kHome},
        {"\x1bOF", KeyCode::kEnd},
        {"\x1b[Z", KeyCode::kShiftTab},
        {"\x1b[1;5H", KeyCode::kCtrlHome},
        {"\x1b[1;5D", KeyCode::kCtrlLeft},
        {"\x1b[1;5C", KeyCode::kCtrlRight}},
       {{"\x1bOA", KeyCode::kUp},
        {"\x1bOB", KeyCode::kDown},
        {"\x1bOC", KeyCode::kRight},
        {"\x1bOD", KeyCode::kLeft},
        {"\x1b[A", KeyCode::kUp},
        {"\x1b[D", KeyCode::kLeft},
        {"\x1bOH", KeyCode::kHome},
        {"\x1bOF", KeyCode::kEnd},
        {"\x1b[H", KeyCode::kHome},
        {"\x1b[F", KeyCode::kEnd},
        {"\x1b[Z", KeyCode::kShiftTab},
        {"\x1b[1;5H", KeyCode::kCtrlHome},
        {"\x1b[1;5D", KeyCode::kCtrlLeft},
        {"\x1b[1;5C", KeyCode::kCtrlRight}}},
      {"tmux-256color",
       {{"\x1bOA", KeyCode::kUp},
        {"\x1b[1~", KeyCode::kHome},
        {"\x1b[4~", KeyCode::kEnd},
        {"\x1b[Z", KeyCode::kShiftTab}},
       {{"\x1bOA", KeyCode::kUp},
        {"\x1b[B", KeyCode::kDown},
        {"\x1b[1~", KeyCode::kHome},
        {"\x1b[4~", KeyCode::kEnd},
        {"\x1b[H", KeyCode::kHome},
        {"\x1b[F", KeyCode::kEnd},
        {"\x1b[Z", KeyCode::kShiftTab},
        {"\x1b[1;5H", KeyCode::kCtrlHome},
        {"\x1b[1;5D", KeyCode::kCtrlLeft},
        {"\x1b[1;5C", KeyCode::kCtrlRight}}},
      {"screen",
       {{"\x1bOA", KeyCode::kUp},
        {"\x1b[1~", KeyCode::kHome},
        {"\x1b[4~", KeyCode::kEnd},
        {"\x1b[Z", KeyCode::kShiftTab}},
       {{"\x1bOA", KeyCode::kUp},
        {"\x1bOD", KeyCode::kLeft},
        {"\x1b[1~", KeyCode::kHome},
        {"\x1b[4~", KeyCode::kEnd},
        {"\x1b[Z", KeyCode::kShiftTab},
        {"\x1b[1;5H", KeyCode::kCtrlHome},
        {"\x1b[1;5D", KeyCode::kCtrlLeft},
        {"\x1b[1;5C", KeyCode::kCtrlRight},
        {"\x1bOd", KeyCode::kCtrlLeft},
        {"\x1bOc", KeyCode::kCtrlRight},
        {"\x1b[7^", KeyCode::kCtrlHome}}},
      {"linux",
       {{"\x1b[A", KeyCode::kUp},
        {"\x1b[1~", KeyCode::kHome},
        {"\x1b[4~", KeyCode::kEnd},
        {"\x1b\t", KeyCode::kShiftTab}},
       {{"\x1b[A", KeyCode::kUp},
        {"\x1b[B", KeyCode::kDown},
        {"\x1b[C", KeyCode::kRight},
        {"\x1b[D", KeyCode::kLeft},
        {"\x1b[1~", KeyCode::kHome},
        {"\x1b[4~", KeyCode::kEnd},
        {"\x1b\t", KeyCode::kShiftTab}}},
  };
}

// Renders bytes for a trace, each followed by a blank. ESC shows as "ESC". Other control bytes and
// DEL show as a backslash, "x" and the byte in decimal (std::to_string), so a tab becomes "\x9 ".
// Printable bytes show as themselves, so "\x1b[A" becomes "ESC [ A ".
std::string Printable(const std::string& bytes) {
  std::string out;
  for (unsigned char c : bytes) {
    if (c == 0x1b) {
      out += "ESC ";
    } else if (c < 0x20 || c == 0x7f) {
      out += "\\x" + std::to_string(c) + " ";
    } else {
      out += static_cast<char>(c);
      out += ' ';
    }
  }
  return out;
}

TEST(KeyDecoderTest, DecodesTheKeysOfEachCommonTerminalType) {
  for (const auto& type : TerminalTypes()) {
    std::vector<Case> cases = kCommon;
    cases.insert(cases.end(), type.cases.begin(), type.cases.end());
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(type.name) + ": " + Printable(c.bytes));
      // Each case gets a fresh decoder, so bytes left pending by one case cannot run into the
      // next.
      KeyDecoder decoder(type.terminfo);
      std::vector<Key> keys;
      decoder.Feed(c.bytes, &keys);
      // Flush resolves whatever still waits, so a sequence the decoder held back as a possible
      // prefix still yields its key here.
      decoder.Flush(&keys);
      // ASSERT rather than EXPECT: it ends the case before keys[0] would be read from an empty
      // vector.
      ASSERT_EQ(keys.size(), 1u);
      EXPECT_EQ(keys[0], Key::Of(c.code)) << KeyName(keys[0]);
    }
  }
}

TEST(KeyDecoderTest, SequencesSplitAcrossReadsWaitForTheirRest) {
  for (const auto& c : std::vector<Case>{{"\x1b[1;5D", KeyCode::kCtrlLeft}, {"\x1bOH", KeyCode::kHome}}) {
    SCOPED_TRACE(Printable(c.bytes));
    // Every proper split point is tried: "\x1bOH" as 1+2 and 2+1 bytes, "\x1b[1;5D" at five
    // points. No Flush is called, so the second Feed alone must complete the key.
    for (size_t split = 1; split < c.bytes.size(); ++split) {
      KeyDecoder decoder;
      std::vector<Key> keys;
      decoder.Feed(c.bytes.substr(0, split), &keys);
      EXPECT_TRUE(keys.empty());
      EXPECT_TRUE(decoder.pending());
      decoder.Feed(c.bytes.substr(split), &keys);
      EXPECT_EQ(keys, std::vector<Key>{Key::Of(c.code)});
      EXPECT_FALSE(decoder.pending());
    }
  }
}

TEST(KeyDecoderTest, ALoneEscIsEscOnceTheEscapeDelayRunsOut) {
  KeyDecoder decoder;
  std::vector<Key> keys;
  // Feed yields nothing yet, since ESC could still begin a sequence or an Alt key.
  decoder.Feed("\x1b", &keys);
  EXPECT_TRUE(keys.empty());
  decoder.Flush(&keys);
  EXPECT_EQ(keys, std::vector<Key>{Key::Of(KeyCode::kEsc)});
}

TEST(KeyDecoderTest, CharactersAndUnknownSequencesInARow) {
  KeyDecoder decoder;
  std::vector<Key> keys;
  // 'y', F1 (ignored), 'N', F5 (ignored), u-umlaut (81h in code page 437),
  // a character code page 437 lacks, Esc, 'q'.
  decoder.Feed("y\x1bOPN\x1b[15~\xc3\xbc\xe2\x82\xac\x1b", &keys);
  // Flushing here turns the trailing ESC into Esc. Fed straight on, "\x1b" and "q" would form
  // Alt-q, as the Alt test shows.
  decoder.Flush(&keys);
  decoder.Feed("q", &keys);
  decoder.Flush(&keys);
  const std::vector<Key> expected = {Key::Char('y'),
                                     Key::Of(KeyCode::kOther),
                                     Key::Char('N'),
                                     Key::Of(KeyCode::kOther),
                                     Key{KeyCode::kChar, 0x81},
                                     Key::Of(KeyCode::kOther),
                                     Key::Of(KeyCode::kEsc),
                                     Key::Char('q')};
  EXPECT_EQ(keys, expected);
}

TEST(KeyDecoderTest, SequencesWithOverlongNumbersAreIgnoredWhole) {
  // Numbers past any int: taken as they stand they would wrap, and the last
  // one would turn into Ctrl-Left (4294967301 is 5 modulo 2^32).
  for (const std::string bytes : {"\x1b[7777777777Z", "\x1b[2147483648~", "\x1b[99999999999999999999999999H",
                                  "\x1b[1;4294967301D", "\x1b[0000000000000000000065536~"}) {
    SCOPED_TRACE(Printable(bytes));
    KeyDecoder decoder;
    std::vector<Key> keys;
    // A valid Ctrl-Left follows the bad sequence and an 'x'. This checks that the whole overlong
    // sequence is dropped as one kOther and that decoding resumes at the next byte.
    decoder.Feed(bytes + "x\x1b[1;5D", &keys);
    decoder.Flush(&keys);
    EXPECT_EQ(keys, (std::vector<Key>{Key::Of(KeyCode::kOther), Key::Char('x'), Key::Of(KeyCode::kCtrlLeft)}));
  }
}

// ESC followed by ESC, or by the start of a sequence, leaves the first ESC as a plain Esc. In the
// 8-bit form the key is the byte less 0x80: 0xF8 gives 0x78 'x', and 0xC1 gives 0x41 'A'. 0xE1
// opens a three-byte UTF-8 character, but 'z' is no continuation byte, so 0xE1 alone is Alt-a.
// 0xB1, a continuation byte with no lead, is Alt-1.
TEST(KeyDecoderTest, AltWithAKeyIsOneKeyInEitherOfItsForms) {
  const struct {
    const char* name;
    std::string bytes;
    std::vector<Key> keys;
  } cases[] = {
      {"ESC and a letter", "\x1bx", {Key{KeyCode::kAlt, 'x'}}},
      {"ESC and a capital, then a letter", "\x1bNy", {Key{KeyCode::kAlt, 'N'}, Key::Char('y')}},
      {"ESC and Enter", "\x1b\r", {Key{KeyCode::kAlt, '\r'}}},
      {"ESC and u-umlaut", "\x1b\xc3\xbc", {Key{KeyCode::kAlt, 0x81}}},
      {"two Esc keys", "\x1b\x1b", {Key::Of(KeyCode::kEsc), Key::Of(KeyCode::kEsc)}},
      {"Esc and then an arrow", "\x1b\x1b[A", {Key::Of(KeyCode::kEsc), Key::Of(KeyCode::kUp)}},
      {"the 8-bit form of Alt-x", "\xf8", {Key{KeyCode::kAlt, 'x'}}},
      {"the 8-bit form of Alt-A", "\xc1", {Key{KeyCode::kAlt, 'A'}}},
      {"the 8-bit form of Alt-a, then a letter", "\xe1z", {Key{KeyCode::kAlt, 'a'}, Key::Char('z')}},
      {"the 8-bit form of Alt-1", "\xb1", {Key{KeyCode::kAlt, '1'}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    KeyDecoder decoder;
    std::vector<Key> keys;
    decoder.Feed(c.bytes, &keys);
    decoder.Flush(&keys);
    EXPECT_EQ(keys, c.keys);
  }
}

// ESC and a UTF-8 lead byte stay pending together. The continuation byte then completes one Alt
// key whose ch is the character's code page 437 byte, with no Flush needed.
TEST(KeyDecoderTest, AnAltKeySplitAcrossReadsWaitsForItsRest) {
  KeyDecoder decoder;
  std::vector<Key> keys;
  decoder.Feed("\x1b", &keys);
  decoder.Feed("\xc3", &keys);
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(decoder.pending());
  decoder.Feed("\xbc", &keys);
  EXPECT_EQ(keys, std::vector<Key>{(Key{KeyCode::kAlt, 0x81})});
}

TEST(KeyDecoderTest, TheTerminalsEraseByteIsBackspace) {
  for (unsigned char erase : {0x7F, 0x08}) {
    SCOPED_TRACE(erase);
    // There are no terminal strings here; only the erase byte varies. The byte equal to erase
    // decodes as Backspace, and the other of DEL and BS as Ctrl-Backspace.
    KeyDecoder decoder({}, erase);
    std::vector<Key> keys;
    decoder.Feed("\x7f\x08", &keys);
    const KeyCode del = erase == 0x7F ? KeyCode::kBackspace : KeyCode::kCtrlBackspace;
    const KeyCode bs = erase == 0x08 ? KeyCode::kBackspace : KeyCode::kCtrlBackspace;
    EXPECT_EQ(keys, (std::vector<Key>{Key::Of(del), Key::Of(bs)}));
  }
}

TEST(KeyDecoderTest, TheTerminalsOwnStringsComeBeforeTheUsualOnes) {
  // A terminal whose Ctrl-Home is a sequence the usual decoding reads as Home.
  KeyDecoder decoder({{"\x1b[1~", KeyCode::kCtrlHome}});
  std::vector<Key> keys;
  // The terminal's "\x1b[1~" wins over the built-in Home reading. "\x1b[4~" is not among its
  // strings, so it still falls to the built-in End.
  decoder.Feed("\x1b[1~\x1b[4~", &keys);
  EXPECT_EQ(keys, (std::vector<Key>{Key::Of(KeyCode::kCtrlHome), Key::Of(KeyCode::kEnd)}));
}

}  // namespace
}  // namespace installer
