/*
 * Checks the wording made from StatusMessage data by MessageText, OutcomeText, WarningsText and
 * cli::CommandLineStatus. Two tests walk the StatusKind values by number with messages from Sample
 * and check properties that tie the forms together, such as the command line's text being the
 * start of the dialog's. The other three build messages by hand and compare exact texts, so a
 * change of wording has to be made there too. The tests share no state beyond kLastKind and
 * Sample, and can run in any order.
 */
#include "tavlo/status_text.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "options.h"
#include "tavlo/tavlo.h"

namespace tavlo {
namespace {

// A front end can only word the data of a result: there is no text in it to
// read back.
template <typename Result>
concept CarriesText = requires(Result r) {
    // Holds as soon as r.status compiles, whatever its type. It looks for this one member name, so
    // text kept under another name would not be noticed.
    r.status;
};
static_assert(!CarriesText<ProcessResult>);

// The loops count from 0 up to this value, so KeptInDoubt has to stay the last enumerator and the
// values have to run without gaps. A kind added after it would not be visited, but the HasTexts
// check one past the end fails if that kind has texts.
constexpr int kLastKind = static_cast<int>(StatusKind::KeptInDoubt);

// A message of the kind with every field set; with `wordy`, its paths hold
// the wording that the front ends change, to show that no wording is looked
// for in them.
StatusMessage Sample(StatusKind kind, bool wordy) {
    StatusMessage m{kind};
    // The Label form shortens this name to "p-dist file", and the wordy path repeats the dialog's
    // advice. A form made by searching the finished text for either would damage the path.
    m.file = {"p-distances file",
              wordy ? "/data/Please press 'Process' button again./p.dist" : "/data/p.dist"};
    m.other = {"infile", wordy ? "/data/p-distances file/in.phy" : "/data/in.phy"};
    m.files = {{"outfile", "/data/out.phy"}, {"", "/data/.out.phy.tavlo-old (Input/output error)"}};
    m.line = 12;
    m.taxon = "Alpha";
    m.otherTaxon = "Beta";
    m.reason = "Input/output error";
    m.value = "0.1x";
    m.model = "jc69";
    m.number = 8;
    m.otherNumber = 11;
    // The field alternative keeps its default here; a test that needs the other choice of text
    // sets it itself.
    return m;
}

TEST(StatusTextTest, EveryKindHasItsTextsInEveryForm) {
    for (int k = 0; k <= kLastKind; ++k) {
        const StatusMessage m = Sample(static_cast<StatusKind>(k), false);
        SCOPED_TRACE(k);
        // An assertion, not an expectation: without texts the comparisons below would mean
        // nothing, so the test stops at the first kind that lacks them.
        ASSERT_TRUE(HasTexts(m.kind));
        // The label words every text shorter but the missing names' and the success.
        EXPECT_EQ(ShownAsIs(m.kind),
                  m.kind == StatusKind::Success || (m.kind >= StatusKind::InfileMissing &&
                                                    m.kind <= StatusKind::AllNamesMissing));
        const std::string dialog = MessageText(m, StatusForm::Dialog);
        for (const StatusForm form : {StatusForm::Dialog, StatusForm::CommandLine,
                                      StatusForm::Label, StatusForm::Nameless}) {
            const std::string text = MessageText(m, form);
            EXPECT_FALSE(text.empty());
            // No field of the sample holds a brace, so one found here comes from the wording
            // itself, such as a placeholder that was not filled in.
            EXPECT_EQ(text.find('{'), std::string::npos) << text;
        }
        // The command line's text is the dialog's without its advice, or its
        // own where it names an option in place of that advice.
        const std::string commandLine = MessageText(m, StatusForm::CommandLine);
        // A text with "--" names an option and has its own ending, so the comparison by prefix
        // applies only to the others.
        if (commandLine.find("--") == std::string::npos) {
            EXPECT_EQ(dialog.rfind(commandLine, 0), 0U) << dialog;
            // Ties the two differences together: the texts are equal exactly when the dialog's
            // mentions no button. Advice without the word "button" that is cut, or advice with it
            // that is kept, fails here. The plain sample is needed, as the wordy path contains
            // that word.
            EXPECT_EQ(dialog.find("button") == std::string::npos, dialog == commandLine) << dialog;
        }
        EXPECT_EQ(commandLine.find("button"), std::string::npos) << commandLine;
        // Whatever the wording, the paths stand as they are.
        const StatusMessage wordy = Sample(m.kind, true);
        const std::string path = "/data/Please press 'Process' button again./p.dist";
        // Not every kind shows the path of its file, so the dialog's text decides whether the
        // other forms have to show it. Only m.file is followed, not the paths in other and files.
        if (MessageText(wordy, StatusForm::Dialog).find(path) != std::string::npos) {
            EXPECT_NE(MessageText(wordy, StatusForm::CommandLine).find(path), std::string::npos);
            EXPECT_NE(MessageText(wordy, StatusForm::Label).find(path), std::string::npos);
        }
    }
    EXPECT_FALSE(HasTexts(static_cast<StatusKind>(kLastKind + 1)));
}

// The dialog has no options: whatever its advice, it names only the dialog's
// controls, in either choice of a text.
TEST(StatusTextTest, DialogAndLabelNameNoOption) {
    for (int k = 0; k <= kLastKind; ++k) {
        // Both values are tried because the field can select a different sentence, which could
        // name an option even where the first does not.
        for (const bool alternative : {false, true}) {
            StatusMessage m = Sample(static_cast<StatusKind>(k), false);
            m.alternative = alternative;
            for (const StatusForm form :
                 {StatusForm::Dialog, StatusForm::Label, StatusForm::Nameless}) {
                const std::string text = MessageText(m, form);
                SCOPED_TRACE(text);
                EXPECT_EQ(text.find("--"), std::string::npos);
                // Catches a hint whose option was removed but whose verb stayed, as could happen
                // to "try --relaxed".
                EXPECT_EQ(text.find("try "), std::string::npos);
            }
        }
    }
}

TEST(StatusTextTest, CommandLineLeavesOutOnlyTheAdviceAboutButtons) {
    struct Case {
        StatusMessage message;
        const char* dialog;
        // Null where the command line gives the same text as the dialog.
        const char* commandLine;
    };
    // The path holds the words of the advice and real advice follows it, so only the last sentence
    // may go: cutting at the first match would end the text inside the path.
    StatusMessage open{StatusKind::CannotOpen};
    open.file = {"infile", "/d/Please press 'Process' button again./in.phy"};
    open.reason = "No such file or directory";
    // A name that reads like advice stays whole where no advice follows.
    StatusMessage read{StatusKind::CannotRead};
    read.file = {"infile", "/d/x. Please press 'Process' button again./in.phy"};
    read.reason = "Input/output error";
    StatusMessage same{StatusKind::SameFile};
    same.file = {"outfile", "/d/o"};
    same.other = {"infile", "/d/i"};
    StatusMessage beside{StatusKind::NoStatisticsBeside};
    beside.file = {"p-distances file", "-"};
    // Same kind with the other sentence: alternative turns "is standard output ('-')" into "is not
    // a file" with the path named.
    StatusMessage device = beside;
    device.file.path = "/dev/null";
    device.alternative = true;
    StatusMessage held{StatusKind::OutfileHoldsOtherFormat};
    // The line break in the name must come out as a backslash and an n, which keeps the status on
    // one line.
    held.file = {"outfile", "o\nx"};
    const Case cases[] = {
        {StatusMessage{StatusKind::InfileAndOutfileMissing},
         "Error: infile and outfile names not defined. Please press 'In File' and 'Out file' "
         "buttons and enter file names.",
         "Error: infile and outfile names not defined."},
        {open,
         "Error: cannot open infile /d/Please press 'Process' button again./in.phy (No such file "
         "or directory). Please check the name and press 'Process' button again.",
         "Error: cannot open infile /d/Please press 'Process' button again./in.phy (No such file "
         "or directory)."},
        {read,
         "Error: cannot read infile /d/x. Please press 'Process' button again./in.phy "
         "(Input/output error). No file was changed.",
         nullptr},
        {same,
         "Error: the outfile /d/o is the same file as the infile /d/i. Please choose different "
         "files and press 'Process' button again.",
         "Error: the outfile /d/o is the same file as the infile /d/i."},
        {beside,
         "Error: the p-distances file is standard output ('-'), and no statistics file can be "
         "made beside it. Please choose a file as p-dist file and press 'Process' button again.",
         "Error: the p-distances file is standard output ('-'), and no statistics file can be "
         "made beside it. Please give --stats FILE for the statistics, or --stats none."},
        {device,
         "Error: the p-distances file /dev/null is not a file, and no statistics file can be "
         "made beside it. Please choose a file as p-dist file and press 'Process' button again.",
         "Error: the p-distances file /dev/null is not a file, and no statistics file can be "
         "made beside it. Please give --stats FILE for the statistics, or --stats none."},
        {held,
         "Error: the outfile o\\nx holds a FASTA alignment, which this run would replace with "
         "PHYLIP text: were the infile and outfile given the other way round? Please choose "
         "another name and press 'Process' button again.",
         "Error: the outfile o\\nx holds a FASTA alignment, which this run would replace with "
         "PHYLIP text: were the infile and outfile given the other way round? No file was "
         "changed (--force replaces it)."},
    };
    for (const Case& c : cases) {
        const ProcessResult result{false, c.message, {}, {}};
        EXPECT_EQ(OutcomeText(result, StatusForm::Dialog), c.dialog);
        EXPECT_EQ(cli::CommandLineStatus(result), c.commandLine ? c.commandLine : c.dialog);
    }
}

TEST(StatusTextTest, AdditionsFollowTheOutcomeOrTakeItsPlace) {
    StatusMessage read{StatusKind::CannotRead};
    read.file = {"infile", "in.phy"};
    read.reason = "Input/output error";
    StatusMessage through{StatusKind::WrittenThrough};
    through.file = {"outfile", "/dev/null"};
    // The two additions follow the outcome in the order given, each after a space. The Label form
    // words the first one shorter, "may hold" for "is not a file and may have received".
    ProcessResult refused{
        false, read, {through, StatusMessage{StatusKind::StandardOutputGotMatrix}}, {}};
    EXPECT_EQ(OutcomeText(refused, StatusForm::Dialog),
              "Error: cannot read infile in.phy (Input/output error). No file was changed. The "
              "outfile /dev/null is not a file and may have received part of its result. "
              "Standard output may have received part of the p-distances.");
    EXPECT_EQ(OutcomeText(refused, StatusForm::Label),
              "Error: cannot read infile in.phy (Input/output error). No file was changed. The "
              "outfile /dev/null may hold part of its result. Standard output may have received "
              "part of the p-distances.");

    StatusMessage replace{StatusKind::CannotReplace};
    replace.file = {"p-distances file", "d"};
    replace.reason = "Permission denied";
    const ProcessResult nothing{false, replace, {StatusMessage{StatusKind::NothingChanged}}, {}};
    EXPECT_EQ(OutcomeText(nothing, StatusForm::Dialog),
              "Error: cannot replace p-distances file d (Permission denied). No file was changed.");
    // The Label form also shortens the file's name, from "p-distances file" to "p-dist file".
    EXPECT_EQ(OutcomeText(nothing, StatusForm::Label),
              "Error: cannot replace p-dist file d (Permission denied). No file was changed.");
}

TEST(StatusTextTest, WarningsStandOneALine) {
    ProcessResult done{true, StatusMessage{StatusKind::Success}, {}, {}};
    StatusMessage sites{StatusKind::SiteCountDiffers};
    sites.file = {"infile", "m.phy"};
    sites.number = 8;
    sites.otherNumber = 10;
    sites.alternative = true;
    StatusMessage more{StatusKind::MoreSaturatedPairs};
    more.number = 3;
    more.model = "k2p";
    done.warnings = {sites, more};
    // The line break stands between the warnings, with none after the last.
    EXPECT_EQ(WarningsText(done, StatusForm::CommandLine),
              "Warning: infile m.phy: the header gives 8 sites, 10 were read (names longer than 10 "
              "characters? try --relaxed)\nWarning: 3 more pairs are beyond the saturation of the "
              "k2p distance; their values are NaN.");
    // Nameless drops "infile m.phy: " as well as the option, but keeps the question about long
    // names.
    EXPECT_EQ(MessageText(sites, StatusForm::Nameless),
              "Warning: the header gives 8 sites, 10 were read (names longer than 10 "
              "characters?)");
    // The first 80 characters end at "longer than", before the place where the command line goes
    // on to name --relaxed.
    EXPECT_EQ(WarningsText(done, StatusForm::Dialog).substr(0, 80),
              "Warning: infile m.phy: the header gives 8 sites, 10 were read (names longer than");
}

}  // namespace
}  // namespace tavlo
