#include "courses/CourseAutomation.h"

#include "app/AppContext.h"
#include "app/CommandLine.h"
#include "app/Guard.h"
#include "app/Shell.h"
#include "courses/AutoSwitch.h"
#include "courses/CourseList.h"
#include "courses/CourseReader.h"
#include "courses/CourseSelectDialog.h"
#include "courses/NetSpeedDialog.h"
#include "courses/PlayerMonitor.h"
#include "courses/PlayerStarter.h"
#include "courses/SpecialClassDialog.h"
#include "courses/StudyCycle.h"

#include <QAbstractButton>
#include <QWidget>

CourseAutomation::CourseAutomation(AppContext& ctx, Shell& shell, LoginFlow& login, QObject* parent)
    : QObject(parent), m_list(std::make_unique<CourseList>()),
      m_specialClass(new SpecialClassDialog(ctx.pub, shell.window())),
      m_courses(new CourseSelectDialog(*m_list, shell.window())),
      m_netSpeed(new NetSpeedDialog(ctx.pub, shell.window())),
      m_starter(std::make_unique<PlayerStarter>(ctx, shell)),
      m_reader(std::make_unique<CourseReader>(ctx, shell, *m_list)),
      m_cycle(std::make_unique<StudyCycle>(ctx, shell, login, *m_list, *m_reader, *m_starter)),
      m_monitor(std::make_unique<PlayerMonitor>(ctx, shell)),
      m_switch(std::make_unique<AutoSwitch>(ctx, shell, *m_list,
                                            CourseDialogs{*m_specialClass, *m_courses, *m_netSpeed}, *m_reader,
                                            *m_starter, *m_cycle, *m_monitor))
{
    m_switch->setAnswers(DialogAnswers::fromOptions(ctx.options));
    connect(m_cycle.get(), &StudyCycle::runEnded, this, &CourseAutomation::runEnded);
    connectButton("Btn_cdfk", 1);
    connectButton("BitBtn2", 2);
}

CourseAutomation::~CourseAutomation()
{
    delete m_specialClass.data();
    delete m_courses.data();
    delete m_netSpeed.data();
}

void CourseAutomation::setAnswers(const DialogAnswers& answers)
{
    m_switch->setAnswers(answers);
}

QCoro::Task<bool> CourseAutomation::start(int mode)
{
    if (mode == 1)
        co_return co_await m_switch->Btn_cdfkClick();
    co_return co_await m_switch->BitBtn2Click();
}

void CourseAutomation::connectButton(const char* objectName, int mode)
{
    QWidget* window = m_specialClass->parentWidget();
    auto* button = window ? window->findChild<QAbstractButton*>(QString::fromLatin1(objectName)) : nullptr;
    if (!button)
        return;
    connect(button, &QAbstractButton::clicked, this,
            [this, mode] { Guard::detach(startFromButton(mode), QStringLiteral("auto-switch start")); });
}

QCoro::Task<> CourseAutomation::startFromButton(int mode)
{
    co_await start(mode);
}
