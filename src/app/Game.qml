// The main scene's canvas: every panel of the screen controller, the loading panel, the top decoration and
// the dialog pop-ups. Panels are drawn where the controller puts them; nothing here decides anything.
import QtQuick

Item {
    id: root
    readonly property var ui: app.ui
    // Right-to-left languages mirror every screen as a whole: anchors, rows, lists and tables.
    LayoutMirroring.enabled: app.language ? app.language.rightToLeft : false
    LayoutMirroring.childrenInherit: true

    Rectangle {
        anchors.fill: parent
        gradient: Gradient {
            GradientStop { position: 0.0; color: "#2a0f5c" }
            GradientStop { position: 1.0; color: "#0d0620" }
        }
    }

    TopBar { vm: app.topBar; z: vm.aboveOverlays ? 8 : 5; onProfileClicked: app.profile.OnClick_OpenProfile() }

    TopDecoration {
        anchors.top: parent.top
        anchors.right: parent.right
        anchors.rightMargin: 30
        spectrumOn: root.ui.spectrumVisible
        twirlOn: root.ui.topTwirlVisible
    }

    PanelHost { vm: root.ui.panel("MainMenuPanel"); MainMenu { anchors.fill: parent; ui: root.ui; dial: app.dial } }
    PanelHost { vm: root.ui.panel("MusicGenreMenu"); GenreMenu { anchors.fill: parent; ui: root.ui } }
    PanelHost {
        vm: root.ui.panel("GamePlayPanel")
        GamePlay { anchors.fill: parent; ui: root.ui; game: app.game; video: app.videoSurface }
    }
    PanelHost {
        vm: root.ui.panel("ChallengesPanel")
        ChallengesScreen { anchors.fill: parent; ui: root.ui; challenges: app.challenges; screens: app.challengeScreens }
    }
    PanelHost {
        vm: root.ui.panel("ArtistChallengePreGamePanel")
        ArtistPreGame { anchors.fill: parent; ui: root.ui; screens: app.challengeScreens }
    }
    PanelHost { vm: root.ui.panel("HighScorePanel"); HighScorePanel { anchors.fill: parent; ui: root.ui; scores: app.highScores } }
    Repeater {
        model: [
            { panel: "GameOverSurvivalResultMenuPanel", kind: "survivalGameOver" },
            { panel: "QuizSurvivalContinueMenuPanel", kind: "survivalContinue" },
            { panel: "QuizArtistGameOverMenuPanel", kind: "artistGameOver" },
            { panel: "QuizArtistContinueMenuPanel", kind: "artistContinue" },
            { panel: "QuizArtistCompletedPanel", kind: "artistCompleted" }
        ]
        PanelHost {
            vm: root.ui.panel(modelData.panel)
            ResultPanel {
                anchors.fill: parent; results: app.results; kind: modelData.kind
                wheelAccess: root.ui.fortuneWheel; wheelBridge: root.ui.fortuneWheel.bridge(modelData.panel)
                artistPanel: !app.challengeScreens ? null
                             : modelData.kind === "artistGameOver" ? app.challengeScreens.gameOver
                             : modelData.kind === "artistContinue" ? app.challengeScreens.continuePanel
                             : modelData.kind === "artistCompleted" ? app.challengeScreens.master : null
            }
        }
    }
    PanelHost { vm: root.ui.panel("AnswerReportSubPanel"); AnswerReport { anchors.fill: parent; report: app.results.report } }
    PanelHost { vm: root.ui.panel("ResultTriviaGamePopUp"); ResultScoreCard { anchors.fill: parent; results: app.results; ui: root.ui } }
    PanelHost { vm: root.ui.panel("ProfileUpdateDataPanel"); ProfilePanel { anchors.fill: parent; profile: app.profile; login: app.login; ui: root.ui } }
    PanelHost { vm: root.ui.panel("AvatarPanel"); AvatarPanel { anchors.fill: parent; avatars: app.avatars } }
    PanelHost { vm: root.ui.panel("LoginPanel"); LoginPanel { anchors.fill: parent; login: app.login; ui: root.ui } }
    PanelHost { vm: root.ui.panel("EmailLoginPanel"); EmailLoginPanel { anchors.fill: parent; login: app.login; ui: root.ui } }
    PanelHost {
        vm: root.ui.panel("EmailSignUpPanel")
        EmailSignUpPanel { anchors.fill: parent; login: app.login; avatars: app.avatars; ui: root.ui }
    }
    PanelHost { vm: root.ui.panel("PasswordRecoveryPanel"); PasswordRecoveryPanel { anchors.fill: parent; login: app.login; ui: root.ui } }
    PanelHost { vm: root.ui.panel("FortuneWheelPanel"); FortuneWheel { anchors.fill: parent; wheel: app.wheel } }
    PanelHost {
        vm: root.ui.panel("LeaderBoardPanel")
        LeaderBoard { anchors.fill: parent; ui: root.ui; screen: app.leaderBoard }
    }
    PanelHost {
        vm: root.ui.panel("UserProfilePopup")
        UserProfileCard { anchors.fill: parent; ui: root.ui; profile: app.userProfile }
    }
    PanelHost {
        vm: root.ui.panel("DuelsPanel")
        Loader { anchors.fill: parent; active: !!app.duels; sourceComponent: DuelsPanel { ui: root.ui; duels: app.duels } }
    }
    PanelHost {
        vm: root.ui.panel("DuelResultPanel")
        Loader { anchors.fill: parent; active: !!app.duels; sourceComponent: DuelResultPanel { ui: root.ui; duels: app.duels } }
    }
    PanelHost { vm: root.ui.panel("DuelCodePanel"); DuelCodePanel { anchors.fill: parent; ui: root.ui; duels: app.duels } }
    PanelHost { vm: root.ui.panel("QuitGamePanel"); QuitPrompt { anchors.fill: parent; ui: root.ui } }
    PanelHost {
        vm: root.ui.panel("SettingsPanel")
        SettingsPanel { anchors.fill: parent; ui: root.ui; vm: app.settings; language: app.language }
    }
    PanelHost {
        vm: root.ui.panel("ContactPanel")
        ContactPanel { anchors.fill: parent; ui: root.ui; vm: app.settings; language: app.language }
    }
    PanelHost {
        vm: root.ui.panel("RankUsPanel")
        RankUsPanel { anchors.fill: parent; ui: root.ui; vm: app.rankUs; language: app.language }
    }

    FingerHintLayer { anchors.fill: parent; hints: app.fingerHints; z: 7 }
    UpdateNotice { anchors.fill: parent; vm: app.updateNotice; language: app.language; z: 8 }

    LoadingPanel { anchors.fill: parent; ui: root.ui }

    HouseAdvert { z: 20; advert: app.adverts ? app.adverts.houseAdvert : null }

    // PopMessageContainer: at most one card is visible at a time. Above every panel, notice and advert, so
    // that a message about one of them is never under its dimming.
    Item {
        id: popMessageContainer
        anchors.fill: parent
        z: 30
        Repeater {
            model: root.ui.dialogs
            DialogCard { dialog: modelData; containerWidth: popMessageContainer.width }
        }
    }
}
