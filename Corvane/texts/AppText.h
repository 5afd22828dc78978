/*
 * Turns one list of keys into one static function per key, each giving the text for its own name.
 * The list is a macro that takes another macro: the class below applies it to declare the
 * functions, and the source file applies it again to define them. A generated function asks the
 * general lookup on its first call and keeps the answer in a static of its own, so later calls
 * skip the tables and their lock. That makes the order of calls matter: the language has to be
 * chosen before the first text is read, or that text stays in the earlier language.
 */
#pragma once
// The application's text table: every user-visible text, looked up by key in
// the string table of the interface language (English where a language has no
// text for a key, the key itself where English has none), once per process.

#include <QString>

namespace corvane {

// The keys of the table, one X(key) each.
#define CORVANE_TEXT_KEYS(X)                  \
    X(textAddToQueue)                         \
    X(textAddVideoFileToProcessQueue)         \
    X(textAddVideos)                          \
    X(textAiModelIsNotReadyToUsePleas)        \
    X(textAiModelNotSet)                      \
    X(textAllTheSplittedMediaFileWill)        \
    X(textAllVideoEnhanceIsProcessLoc)        \
    X(textAlreadyHasRunningTask)              \
    X(textAppEmbedModelCantDelete)            \
    X(textAppWillExtractMovieFramesToProcess) \
    X(textApplicationLog)                     \
    X(textAreYouSure)                         \
    X(textAreYouSureRemoveAllProjects)        \
    X(textAreYouSureToCloseTheGuideMe)        \
    X(textAudioChannel)                       \
    X(textAudioCodec)                         \
    X(textAudioMono)                          \
    X(textAudioStereo)                        \
    X(textAzure)                              \
    X(textBlur)                               \
    X(textCache)                              \
    X(textCacheFolderCantAccess)              \
    X(textCancel)                             \
    X(textCantAccessMediaFile)                \
    X(textCantAccessSelectedVideo)            \
    X(textCantCreateProjectCacheFolder)       \
    X(textCantExtractVideoInfo)               \
    X(textCantGetProbeMediaInfo)              \
    X(textCantInitAIModel)                    \
    X(textCantInitCoremlRequest)              \
    X(textCantInitImage)                      \
    X(textCantInitLogFramework)               \
    X(textCantRunWithoutAnCacheFolder)        \
    X(textCantThawProject)                    \
    X(textCartoonDetail)                      \
    X(textCartoonNormal)                      \
    X(textChange)                             \
    X(textChangeCacheFolderNeedTimes)         \
    X(textChunks)                             \
    X(textCleanAllCutPoints)                  \
    X(textClikTopMenubarToStart)              \
    X(textColorizerGrayscaleVideoAnim)        \
    X(textCombineVideoFramesFail)             \
    X(textConvertFinished)                    \
    X(textConvertedMediaWillAlsoRemove)       \
    X(textCopyPath)                           \
    X(textCreateTmpMergeFileFail)             \
    X(textCurrentHasUnfinishDownl)            \
    X(textCutCheckedChunksToMediaChun)        \
    X(textCutMediaChunksToThenAddChun)        \
    X(textCutOnCurrentFrame)                  \
    X(textCutPointSupportDragOnFlag)          \
    X(textDelete)                             \
    X(textDeleteNamedProjects)                \
    X(textDeleteProject)                      \
    X(textDeleteSelectedCutPoint)             \
    X(textDirectPopupMediaFileSelecto)        \
    X(textDoubleTapToViewFullSizeImage)       \
    X(textDownloadComplete)                   \
    X(textDownloadMoreAiModelsFromThe)        \
    X(textDuplicateProjectToUseDiffer)        \
    X(textDuration)                           \
    X(textEasyCutTheVideoKeyClipsToEn)        \
    X(textEasyUseEnhancedResultVideoT)        \
    X(textEmbed)                              \
    X(textEnhanceAgainTooLarge)               \
    X(textEnhanceAgainTooLargeInfo)           \
    X(textEnhanceRepeat)                      \
    X(textEnterFullScreen)                    \
    X(textEraseAllCutPoints)                  \
    X(textEstimatedRemainTime)                \
    X(textExportChunkAudioNow)                \
    X(textExportChunkNow)                     \
    X(textExtraAiModels)                      \
    X(textExtractMediaToWavFail)              \
    X(textExtractVideoCoverFail)              \
    X(textExtractVideoFramesFail)             \
    X(textExtracting)                         \
    X(textFast)                               \
    X(textFileFilterAll)                      \
    X(textFileFilterImages)                   \
    X(textFileFilterMedia)                    \
    X(textFileFilterVideos)                   \
    X(textFileManagerCantShow)                \
    X(textFileNameContainSpecialChars)        \
    X(textFirstTimeWillAutoAddFewDemo)        \
    X(textForceToCombineVideo)                \
    X(textFormat)                             \
    X(textFrameRate)                          \
    X(textFrameResultCleanedOnFinish)         \
    X(textFrameResultViewer)                  \
    X(textFrameViewer)                        \
    X(textFrames)                             \
    X(textGeneratingAudioWaveform)            \
    X(textImage)                              \
    X(textInitializingMedia)                  \
    X(textInsertDivideCutPointOnCurre)        \
    X(textItAlsoCanUseToCutVideoKeyPa)        \
    X(textJustOutputCutCheckedChunks)         \
    X(textLabelWithColon)                     \
    X(textLanguage)                           \
    X(textLastCutPointIsAnVirtualPoin)        \
    X(textLightTheme)                         \
    X(textLoadingMedia)                       \
    X(textMainToolbarAlsoHasAnMergeFe)        \
    X(textMakeAllChecked)                     \
    X(textMakeAllUnchecked)                   \
    X(textMaxUltraOptionNeedMoreAndMo)        \
    X(textMaximize)                           \
    X(textMediaInfo)                          \
    X(textMediaInfoNotExist)                  \
    X(textMenuQuit)                           \
    X(textMergeVideosWithTheSameResol)        \
    X(textMerging)                            \
    X(textModelNotInstalled)                  \
    X(textMove01Second)                       \
    X(textMove5Second)                        \
    X(textMoveSelectedCutPoint01Or5Se)        \
    X(textMoveSelectedCutPointToCurre)        \
    X(textMoveUp)                             \
    X(textNFinished)                          \
    X(textNSuperResolutionModels)             \
    X(textNeedFirstSetupCacheFolder)          \
    X(textNoAddressSet)                       \
    X(textNoApplicationOpens)                 \
    X(textNoAudioChannel)                     \
    X(textNoConvertProjectToRunOrProj)        \
    X(textNoPermissionToAccessFolder)         \
    X(textNoTasksRunning)                     \
    X(textNotAMediaFile)                      \
    X(textNotQueue)                           \
    X(textOK)                                 \
    X(textOKIKnowed)                          \
    X(textOKSetupNow)                         \
    X(textOchre)                              \
    X(textOpenFolderInFinder)                 \
    X(textOpenMediaFileToProcess)             \
    X(textOpenNewMediaFile)                   \
    X(textOpenOutputFolder)                   \
    X(textOpenProjectCacheFolder)             \
    X(textOpenResultFolder)                   \
    X(textOpenSourceMediaInFinder)            \
    X(textOrTapHereTryDemos)                  \
    X(textOutputCheckedChunksThenMerg)        \
    X(textOutputChunks)                       \
    X(textOutputChunksMerge)                  \
    X(textPathDoesNotExist)                   \
    X(textPause)                              \
    X(textPen)                                \
    X(textPenAuto)                            \
    X(textPenNormal)                          \
    X(textPenThick)                           \
    X(textPenThin)                            \
    X(textPlayOrStopMediaPlayer)              \
    X(textPlayResultFilm)                     \
    X(textPlayResultMedia)                    \
    X(textPlaySourceFilm)                     \
    X(textPlaySourceMedia)                    \
    X(textPleaseCreateAnNewFolderAsOu)        \
    X(textPleaseDownloadAiModelFirst)         \
    X(textPleaseSelectAnProjectFirst)         \
    X(textPleaseSetupCacheFolderFirst)        \
    X(textPreferences)                        \
    X(textProject)                            \
    X(textProjectHasNoResult)                 \
    X(textProjectInCombineStateCantStop)      \
    X(textProjectLogsFolderNotExist)          \
    X(textProjectLogsNotExist)                \
    X(textProjectRunnerInitFail)              \
    X(textQuality)                            \
    X(textQualityHight)                       \
    X(textQualityMax)                         \
    X(textQualityNormal)                      \
    X(textQualityUltra)                       \
    X(textProbing)                            \
    X(textQueued)                             \
    X(textQuickCut)                           \
    X(textQuickCutCacheFolderIsSameWi)        \
    X(textQuickCutManual)                     \
    X(textQuickOpenCacheFolder)               \
    X(textQuickSwitchWaveZoomLevel1X4)        \
    X(textQuickWillBreakRunningApp)           \
    X(textQuillonIsRunningInMacos)            \
    X(textQuit)                               \
    X(textQuitApp)                            \
    X(textRatio)                              \
    X(textRedoCutPointChange)                 \
    X(textRedrawWaveformOnZoomLevel)          \
    X(textReleaseSelectedChunk)               \
    X(textRemove)                             \
    X(textRemoveAll)                          \
    X(textReplaceWith)                        \
    X(textResetProjectSToInitState)           \
    X(textResolution)                         \
    X(textRestart)                            \
    X(textResult)                             \
    X(textResumeToRun)                        \
    X(textSampleRate)                         \
    X(textScale)                              \
    X(textSeekToPreviousOrNextSegment)        \
    X(textSelectOrUnselectCurrentFram)        \
    X(textSelectTheRunningProjectThen)        \
    X(textSendCheckedToQuillon)               \
    X(textSendChunkToQuillonNow)              \
    X(textSetupNow)                           \
    X(textShowMainWindow)                     \
    X(textShowQuickCutManualOptions)          \
    X(textShowThisKeyboardHelpInfo)           \
    X(textShowWelcomePage)                    \
    X(textSize)                               \
    X(textSomeSegmentChunksYouDontNee)        \
    X(textSource)                             \
    X(textStart)                              \
    X(textStartConvertTaskToSeeFrameResult)   \
    X(textStartOrStop)                        \
    X(textStatusbarCanShowTaskPercent)        \
    X(textStatusbarIcon)                      \
    X(textStayOnTop)                          \
    X(textStop)                               \
    X(textStoppingTaskPleaseWait)             \
    X(textStripedStyle)                       \
    X(textStyle)                              \
    X(textSubtitleTimeFormatError)            \
    X(textSupportRealEsrganBsrganAesr)        \
    X(textSwitchBetweenSegmentEdge)           \
    X(textSwitchCheckedOrNot)                 \
    X(textSwitchChunk)                        \
    X(textSwitchLanguageNeedRestart)          \
    X(textSwitchWaveZoomLevel)                \
    X(textTapToAddVideoProject)               \
    X(textTaskFolder)                         \
    X(textTaskLogs)                           \
    X(textThreadTips)                         \
    X(textTips)                               \
    X(textToolbarManual)                      \
    X(textToolbarQuickCut)                    \
    X(textTracks)                             \
    X(textTryUseContextMenu)                  \
    X(textUnableProcessToImageResult)         \
    X(textUnableProcessToSketchResult)        \
    X(textUncheckedChunkWillBeIgnoreT)        \
    X(textUncheckedWelcomePageOptionW)        \
    X(textUndoCutPointChange)                 \
    X(textUseCurrentConvertedResultVi)        \
    X(textUseShortcutSpaceToQuick)            \
    X(textUseTheCurrentZoomLevelToRed)        \
    X(textUsed)                               \
    X(textVideoCodec)                         \
    X(textVideoStreamNotExist)                \
    X(textView)                               \
    X(textWaitForConvertFinishDoubleC)        \
    X(textWaitingForModel)                    \
    X(textWave)                               \
    X(textWhenYouRecordAnLongTimeAudi)

// Texts can be had in two ways that behave differently after a language change. A generated
// function returns a reference to a string kept for the rest of the run, while the general lookup
// returns a new value from the current tables on each call. Suppose textCancel() was read in
// English and setLanguage("fr") follows, with a French table that has the key: textCancel() still
// gives the English text, but get("textCancel") gives the French one. Code that mixes the two
// after a change can therefore show both languages at once. The tables themselves live in the
// source file, not in this class.
class AppText {
public:
    // The members are all static and the tables are held elsewhere, so an object would carry no
    // state. With the constructor deleted, an attempt to create one stops at compile time, and so
    // does default construction of a derived class. Callers write AppText::textCancel() directly.
    // A new member has to be static too, or nothing could call it.
    AppText() = delete;
    // The text of any key, e.g. "textMName_" + a model key.
    static QString get(const QString& key);
    // Chooses the table: a language code of MLang ("en", "fr", ...), or "Base" for the
    // system's language. Texts already read keep their value until the next start.
    static void setLanguage(const QString& code);
    // Returns the code last passed to setLanguage, exactly as given, and an empty string before
    // the first such call. It isn't the language the texts are shown in: that is worked out from
    // this code, the desktop's languages and the shipped tables when the tables are loaded, and
    // the result isn't stored here. With no choice made, the texts may be French because of the
    // desktop while this still returns an empty string. The call takes the lock but loads nothing,
    // and the caller gets its own value, which a later setLanguage doesn't alter.
    static QString language();
    // Whether the English table has the key (used to check the table is complete).
    static bool hasEnglishText(const QString& key);

// For the entry textCancel this yields "static const QString& textCancel();". The semicolon is
// part of the macro, so list entries need no separator. The definition in the source file must
// keep the same return type and an empty parameter list, or the two won't match. That definition
// also turns the name into the lookup string, so an entry has to be a valid C++ identifier and
// must be spelled as in the string tables. Renaming an entry without renaming it in the tables
// still compiles, but the lookup then misses and the key itself is shown. Keys put together at run
// time go through get instead.
#define CORVANE_DECLARE_TEXT(k) static const QString& k();
    // A new text needs one more entry in the list and a string under the same name in the English
    // table; declaration and definition follow from the entry. Each entry but the last ends in a
    // backslash, and a missing one cuts the list short at that point. Order has no effect, since
    // lookup goes by name, but a repeated entry declares the same member twice and doesn't
    // compile. A mistyped function name is caught by the compiler too, while a mistyped key given
    // to get just comes back as the text. The list macro stays defined after this header because
    // the source file expands it again.
    CORVANE_TEXT_KEYS(CORVANE_DECLARE_TEXT)
#undef CORVANE_DECLARE_TEXT
};

}  // namespace corvane
