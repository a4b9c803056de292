#include "host/perceiver_hub.h"

#include <functional>
#include <memory>
#include <new>

#include "support/library_test.h"

namespace TALVOR::KIVAN::DB::detail {
namespace {

// Writes each call into a shared log, then runs its reaction.
class Recorder : public YrPerceiver {
 public:
  Recorder(std::string name, Texts& log) : name_(std::move(name)), log_(log) {}

  void OnChange(unsigned module, unsigned type, YrHandle entity,
                YrHelper::YrHelperPimpl*) override {
    Record(" change " + std::to_string(module) + "/" + std::to_string(type) + " #" +
           std::to_string(entity.index));
  }
  void OnRelease(unsigned, unsigned, YrHandle, YrHelper::YrHelperPimpl*) override {
    Record(" release");
  }

  std::function<void()> reaction;

 private:
  void Record(const std::string& event) {
    log_.push_back(name_ + event);
    if (reaction) reaction();
  }

  std::string name_;
  Texts& log_;
};

class Perceivers : public LibraryTest {
 protected:
  Texts Change(unsigned module, unsigned type) {
    hub_.NotifyChange(module, type, {42, -1, -1, -1}, nullptr);
    return std::exchange(log_, {});
  }
  Texts Release(unsigned module, unsigned type) {
    hub_.NotifyRelease(module, type, {42, -1, -1, -1}, nullptr);
    return std::exchange(log_, {});
  }

  YrPerceiverHub& hub_ = YrPerceiverHub::GetInstance();
  Texts log_;
  Recorder a_{"a", log_}, b_{"b", log_}, c_{"c", log_};
};

TEST_F(Perceivers, AreToldOfTheirOwnTypeInTheOrderOfRegistration) {
  EXPECT_EQ(AddPerceiver(1, 5, &a_) | AddPerceiver(1, 5, &b_) | AddPerceiver(5, 1, &c_), 0);
  EXPECT_EQ(AddPerceiver(1, 5, &a_), -1);
  EXPECT_EQ(AddPerceiver(1, 6, &a_), -1);
  EXPECT_EQ(AddPerceiver(1, 6, nullptr), -1);
  EXPECT_THAT(Change(1, 5), ElementsAre("a change 1/5 #42", "b change 1/5 #42"));
  EXPECT_THAT(Change(1, 6), IsEmpty());

  DelPerceiver(&a_);
  DelPerceiver(&a_);
  EXPECT_EQ(AddPerceiver(1, 5, &a_), 0);
  EXPECT_THAT(Release(1, 5), ElementsAre("b release", "a release"));
}

TEST_F(Perceivers, AreNeverToldOfTheRootOrATask) {
  EXPECT_EQ(AddPerceiver(0, 1, &a_) | AddPerceiver(0, 2, &b_), 0);
  for (unsigned type : {1, 2}) {
    EXPECT_THAT(Change(0, type), IsEmpty());
    EXPECT_THAT(Release(0, type), IsEmpty());
  }
}

TEST_F(Perceivers, CanBeRemovedButNotAddedWhileTheHubIsBusy) {
  AddPerceiver(1, 5, &a_);
  hub_.SetBusy(true);
  EXPECT_EQ(AddPerceiver(1, 5, &b_), -1);
  DelPerceiver(&a_);
  hub_.SetBusy(false);
  EXPECT_THAT(Change(1, 5), IsEmpty());
}

TEST_F(Perceivers, MayRemoveDestroyAndAddEachOtherDuringANotification) {
  auto doomed = std::make_unique<Recorder>("doomed", log_);
  for (YrPerceiver* perceiver : {&a_, doomed.get(), &b_}) AddPerceiver(1, 5, perceiver);
  a_.reaction = [&] {
    DelPerceiver(&a_);
    DelPerceiver(doomed.get());
    doomed.reset();
    EXPECT_EQ(AddPerceiver(1, 5, &c_), 0);
  };
  EXPECT_THAT(Release(1, 5), ElementsAre("a release", "b release"));
  EXPECT_THAT(Release(1, 5), ElementsAre("b release", "c release"));
}

// The allocator may well place a new perceiver where a deleted one was; placement new makes sure.
TEST_F(Perceivers, AddedDuringANotificationAreToldFromTheNextOnEvenAtAReusedAddress) {
  alignas(Recorder) unsigned char slot[sizeof(Recorder)];
  Recorder* at_slot = new (slot) Recorder("old", log_);
  for (Recorder* perceiver : {&a_, at_slot, &b_}) AddPerceiver(1, 5, perceiver);
  a_.reaction = [&, first = true]() mutable {
    if (!std::exchange(first, false)) return;
    DelPerceiver(at_slot);
    at_slot->~Recorder();
    at_slot = new (slot) Recorder("new", log_);
    EXPECT_EQ(AddPerceiver(1, 5, at_slot), 0);
    DelPerceiver(&b_);
    EXPECT_EQ(AddPerceiver(1, 5, &b_), 0);
  };
  EXPECT_THAT(Release(1, 5), ElementsAre("a release"));
  EXPECT_THAT(Release(1, 5), ElementsAre("a release", "new release", "b release"));
  DelPerceiver(at_slot);
  at_slot->~Recorder();
}

}  // namespace
}  // namespace TALVOR::KIVAN::DB::detail
