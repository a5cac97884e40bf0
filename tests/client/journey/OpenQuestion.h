#pragma once
// A question that stays open while the world goes on, as a shown message box runs the event
// loop under it: answers of earlier requests arrive, lists are loaded again. The recording
// presenter answers at once; this one runs WhileOpen inside the first question (a message with
// a choice: Yes and No, OK and Cancel) before it answers it.
//
//   auto presenter = std::make_shared<TOpenQuestionPresenter>();
//   TMessagePresenterScope scope(presenter);
//   presenter->WhileOpen = [&](const TMessageDialogRequest &) { WaitUntil(...); };
//   presenter->Answers.push_back(mrYes);   // the question's answer, taken before WhileOpen runs

#include "uMessagePresenter.h"

#include <functional>
#include <memory>
#include <utility>

class TOpenQuestionPresenter : public TRecordingMessagePresenter
{
public:
    // Runs once, inside the next question; messages shown meanwhile are recorded and answered
    // with their default button.
    std::function<void(const TMessageDialogRequest &ARequest)> WhileOpen;
    // How questions are answered when no answer is queued: by their default button, or with
    // Yes / OK (accept), or with No / Cancel (decline).
    enum TChoice { qcDefault, qcAccept, qcDecline };
    TChoice Choice = qcDefault;
    int Questions = 0;   // questions asked so far

    static bool IsQuestion(const TMessageDialogRequest &ARequest)
    {
        return (ARequest.Buttons.contains(mdbYes) && ARequest.Buttons.contains(mdbNo))
               || (ARequest.Buttons.contains(mdbOK) && ARequest.Buttons.contains(mdbCancel));
    }

    int MessageDialog(const TMessageDialogRequest &ARequest) override
    {
        if (!IsQuestion(ARequest))
            return TRecordingMessagePresenter::MessageDialog(ARequest);
        ++Questions;
        const bool queuedAnswer = !Answers.empty();
        int answer = TRecordingMessagePresenter::MessageDialog(ARequest);
        if (!queuedAnswer && Choice != qcDefault) {
            const bool yesNo = ARequest.Buttons.contains(mdbYes) && ARequest.Buttons.contains(mdbNo);
            answer = Choice == qcAccept ? (yesNo ? mrYes : mrOk) : (yesNo ? mrNo : mrCancel);
        }
        if (!WhileOpen)
            return answer;
        const auto whileOpen = std::exchange(WhileOpen, nullptr);
        const std::deque<int> queued = std::exchange(Answers, {});
        whileOpen(ARequest);
        Answers = queued;
        return answer;
    }
};

// A journey fixture (TBase: a TJourneyTest) whose messages go to a presenter of its own kind,
// FOwnPresenter (a TPresenter, which records as the recording one does), instead of the
// recording one.
template <class TBase, class TPresenter>
class TOwnPresenterTest : public TBase
{
protected:
    void SetUp() override
    {
        TBase::SetUp();
        FOwnPresenter = std::make_shared<TPresenter>();
        this->FPresenter = FOwnPresenter;
        FOwnPresenterScope = std::make_unique<TMessagePresenterScope>(FOwnPresenter);
    }
    void TearDown() override
    {
        FOwnPresenterScope.reset();
        TBase::TearDown();
    }

    std::shared_ptr<TPresenter> FOwnPresenter;

private:
    std::unique_ptr<TMessagePresenterScope> FOwnPresenterScope;
};

// A journey fixture (TBase) whose messages go to an open-question presenter, FQuestions.
template <class TBase>
class TOpenQuestionTest : public TOwnPresenterTest<TBase, TOpenQuestionPresenter>
{
protected:
    std::shared_ptr<TOpenQuestionPresenter> &FQuestions = this->FOwnPresenter;
};
